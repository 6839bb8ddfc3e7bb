-- The payments of an online order; pay_thirdno is the payment's number at the provider.
create table ecp_t_order_pay (
    soft_id     decimal(18,0) not null,
    plat_id     int           not null,
    mrch_id     varchar(50)   not null,
    order_no    varchar(50)   not null,
    pay_id      varchar(50)   not null,
    pay_code    varchar(50)   null,
    pay_name    varchar(100)  null,
    pay_thirdno varchar(100)  null,
    pay_amt     decimal(18,4) null,
    pay_date    datetime      null,
    primary key (soft_id, plat_id, mrch_id, order_no, pay_id)
)
