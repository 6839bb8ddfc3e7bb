-- The time window of the last transfer of one kind (trans_flag names it, for example ecp_t_order).
create table ecp_t_trans_record (
    soft_id           bigint      not null,
    plat_id           int         not null,
    mrch_id           varchar(50) not null,
    shop_id           varchar(50) not null,
    trans_flag        varchar(50) not null,
    first_trans_date  datetime    null,
    last_trans_date   datetime    null,
    last_trans_change int         default 0,
    primary key (soft_id, plat_id, mrch_id, shop_id, trans_flag)
)
