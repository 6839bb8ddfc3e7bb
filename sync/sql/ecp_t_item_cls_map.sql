-- A back-office item class bound to an online category and goods group.
create table ecp_t_item_cls_map (
    soft_id       bigint       not null,
    plat_id       int          not null,
    mrch_id       varchar(50)  not null,
    shop_id       varchar(50)  not null,
    cls_no        varchar(20)  not null,
    category_id   varchar(50)  null,
    category_name varchar(200) null,
    classify_id   varchar(50)  null,
    classify_name varchar(200) null,
    primary key (soft_id, plat_id, mrch_id, shop_id, cls_no)
)
