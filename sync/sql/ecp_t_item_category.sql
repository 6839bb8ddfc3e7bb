-- The platform's item categories of a merchant.
create table ecp_t_item_category (
    soft_id        bigint       not null,
    plat_id        int          not null,
    mrch_id        varchar(50)  not null,
    category_id    varchar(50)  not null,
    category_pid   varchar(50)  null,
    category_name  varchar(200) null,
    sort           int          null,
    last_down_date datetime     null,
    primary key (soft_id, plat_id, mrch_id, category_id)
)
