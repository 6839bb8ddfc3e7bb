-- The carriers of a platform kind; exp_no is the carrier code.
create table ecp_t_express_info (
    plat_id  int          not null,
    exp_no   varchar(50)  not null,
    exp_name varchar(100) null,
    exp_man  varchar(50)  null,
    exp_tel  varchar(50)  null,
    exp_addr varchar(200) null,
    primary key (plat_id, exp_no)
)
