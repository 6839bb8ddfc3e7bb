-- The mark (a digest) of the list row each refund was last stored from, so that a list that keeps
-- to no window is read without writing again what it lists unchanged. A mark counts only while its
-- order holds a refund: an order stored again after a deletion or a restore has its refunds
-- written again.
create table ecp_t_refund_mark (
    soft_id    bigint       not null,
    plat_id    int          not null,
    mrch_id    varchar(50)  not null,
    shop_id    varchar(50)  not null,
    refund_no  varchar(50)  not null,
    order_no   varchar(50)  not null,
    row_mark   bigint       not null,
    primary key (soft_id, plat_id, mrch_id, shop_id, refund_no)
)
