-- The goods groups of a shop.
create table ecp_t_item_classify (
    soft_id        bigint       not null,
    plat_id        int          not null,
    mrch_id        varchar(50)  not null,
    shop_id        varchar(50)  not null,
    classify_id    varchar(50)  not null,
    classify_pid   varchar(50)  null,
    classify_name  varchar(200) null,
    sort           int          null,
    last_down_date datetime     null,
    primary key (soft_id, plat_id, mrch_id, shop_id, classify_id)
)
