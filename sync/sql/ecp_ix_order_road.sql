-- Indexes of the order road's look-ups. A refund names its order but not the order's store, so
-- the refund's update seeks the order by its number within the shop (as the order's own look-up
-- does); the hand-over's owed orders are sought by shop, state and time of change; the check of
-- an order's lines by the item row's spu and sku.
if not exists(select 1 from sysindexes where name='ix_ecp_t_order_no')
    create index ix_ecp_t_order_no on ecp_t_order(order_no, plat_id, mrch_id, shop_id, soft_id)
go
if not exists(select 1 from sysindexes where name='ix_ecp_t_order_owed')
    create index ix_ecp_t_order_owed on ecp_t_order(soft_id, plat_id, mrch_id, shop_id, order_status, update_date)
go
if not exists(select 1 from sysindexes where name='ix_ecp_t_item_info_sku')
    create index ix_ecp_t_item_info_sku on ecp_t_item_info(spu_id, sku_id)
go
