-- Windows of the order list that would not read whole: two readings of a part disagreed on its
-- orders, or a row without an order number in it was passed over. Each is read again at later
-- pulls, until it reads whole or for a day from park_date (the client's time it was first met).
-- row_key names what kept it: the part's span, or the number-less row by its change time or its
-- window; pass_date is null while such a row still holds its page.
create table ecp_t_window_refetch (
    soft_id    bigint       not null,
    plat_id    int          not null,
    mrch_id    varchar(50)  not null,
    shop_id    varchar(50)  not null,
    row_key    varchar(100) not null,
    pull_start datetime     null,
    pull_end   datetime     null,
    fail_erro  varchar(500) null,
    park_date  datetime     null,
    pass_date  datetime     null,
    primary key (soft_id, plat_id, mrch_id, shop_id, row_key)
)
