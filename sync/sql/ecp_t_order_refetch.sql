-- Orders whose details the platform kept refusing: the order pull passes them over and fetches
-- each again by its number until it is stored. fail_erro is the last reason the platform gave.
create table ecp_t_order_refetch (
    soft_id    bigint       not null,
    plat_id    int          not null,
    mrch_id    varchar(50)  not null,
    shop_id    varchar(50)  not null,
    order_no   varchar(50)  not null,
    fail_erro  varchar(500) null,
    park_date  datetime     null,
    primary key (soft_id, plat_id, mrch_id, shop_id, order_no)
)
