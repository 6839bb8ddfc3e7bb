-- The lines of an online order; soft_return_id is the back office's return number.
create table ecp_t_order_detail (
    soft_id        decimal(18,0) null,
    plat_id        int           not null,
    mrch_id        varchar(50)   not null,
    order_no       varchar(50)   not null,
    spu_id         varchar(50)   not null,
    spu_code       varchar(100)  null,
    sku_id         varchar(50)   not null,
    sku_code       varchar(100)  null,
    sku_name       varchar(200)  null,
    sale_price     decimal(18,4) null,
    sub_qty        decimal(18,4) null,
    sub_price      decimal(18,4) null,
    sub_amt        decimal(18,4) null,
    img_uri        varchar(500)  null,
    remark         varchar(500)  null,
    return_id      varchar(50)   null,
    return_qty     decimal(18,4) null,
    return_type    int           null,
    return_status  int           null,
    soft_return_id varchar(50)   default '',
    primary key (plat_id, mrch_id, order_no, spu_id, sku_id)
)
