-- The list row each stored order was last read from (row_mark, a digest of the row's text), kept
-- beside the orders so that a restore or a hand deletion takes it along: an order listed again
-- with that very row is neither fetched nor written again. Written in the order's own transaction.
create table ecp_t_order_mark (
    soft_id    bigint       not null,
    plat_id    int          not null,
    mrch_id    varchar(50)  not null,
    shop_id    varchar(50)  not null,
    order_no   varchar(50)  not null,
    row_mark   bigint       not null,
    primary key (soft_id, plat_id, mrch_id, shop_id, order_no)
)
