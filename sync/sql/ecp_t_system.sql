-- Parameters of the client, one row per account number and parameter id.
create table ecp_t_system (
    soft_id     int          not null,
    sys_id      varchar(20)  not null,
    sys_name    varchar(100) null,
    sys_value   varchar(254) null,
    sys_memo    varchar(254) null,
    sys_flag    int          default '0',
    last_update datetime     null,
    primary key (soft_id, sys_id)
)
