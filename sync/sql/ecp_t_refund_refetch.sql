-- Refunds the back office kept refusing (their orders are stored): each is fetched again with the
-- window it last came from (pull_start to pull_end) until it is stored. fail_erro is the last
-- reason the back office gave, park_date when it was first kept.
create table ecp_t_refund_refetch (
    soft_id    bigint       not null,
    plat_id    int          not null,
    mrch_id    varchar(50)  not null,
    shop_id    varchar(50)  not null,
    refund_no  varchar(50)  not null,
    order_no   varchar(50)  not null,
    fail_erro  varchar(500) null,
    pull_start datetime     null,
    pull_end   datetime     null,
    park_date  datetime     null,
    primary key (soft_id, plat_id, mrch_id, shop_id, refund_no)
)
