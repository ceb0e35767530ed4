#pragma once

// A SQLite database as web applications and their ORMs write one: lower-case names, an
// INTEGER PRIMARY KEY with AUTOINCREMENT and plain rowid keys, a composite key, UNIQUE
// constraints and unique and plain indexes, foreign keys with and without ON DELETE,
// tinyint, smallint, bigint, decimal, boolean, double, float, date, time and datetime
// columns, a column without a type, texts longer than their declared VARCHAR (in bytes
// too), values at the limits of their types and datetimes as strftime, JSON and ORMs
// write them ("T", fractions, "Z", offsets).
inline const char* WebSchemaSql() {
  return R"sql(
create table users (
  id integer primary key autoincrement,
  email varchar(40) not null unique,
  name text not null,
  age tinyint,
  is_admin boolean not null default 0,
  balance decimal(10,2),
  score double,
  ratio float,
  views int,
  created_at datetime not null,
  wake_at time,
  born date,
  notes,
  avatar blob
);
create table categories (id integer primary key, slug varchar(20) not null, title text);
create unique index ux_categories_slug on categories(slug);
create table products (
  id integer primary key,
  category_id integer references categories(id) on delete cascade,
  sku char(8) not null,
  name varchar(40) not null,
  price decimal(10,2) not null,
  stock int not null default 0,
  big bigint,
  small smallint,
  weight real
);
create index idx_products_name on products(name);
create unique index ux_products_sku on products(sku);
create table orders (
  id integer primary key,
  user_id integer not null references users(id),
  placed_at datetime,
  status varchar(10) not null default 'new'
);
create index idx_orders_user_placed on orders(user_id, placed_at);
create table order_items (
  order_id integer not null references orders(id) on delete cascade,
  product_id integer not null references products,
  qty integer not null,
  unit_price numeric(8,2),
  primary key (order_id, product_id)
);
insert into users values
  (1, 'ann@example.com', 'Ann', 34, 1, 10.00, 1.5, 1e-05, 3000000000, '2024-06-01T08:00:00', '08:30:00',
   '1990-01-02', 'free text', x'00ff10'),
  (2, 'b' || replace(hex(zeroblob(30)), '00', 'é') || '@x', 'Bob', 127, 0, -99999999.99, null, 0.25, 7,
   '2024-06-01T08:00:00.123Z', null, null, 42, null),
  (3, 'cy@example.com', 'Cy', null, 0, 0.5, 2.0, null, null, '2024-12-31 23:59:59', null, null, null, null),
  (7, 'dee@example.com', 'Dee', -128, 1, 99999999.99, -1.7976931348623157e308, 3.5, -2147483648,
   '2024-06-01T10:00:00+02:00', '23:59:59', '2024-02-29', 3.25, x'');
insert into categories values (1, 'books', 'Books'), (2, 'music', null);
insert into products values
  (1, 1, 'AB-1', 'A book', 12.5, 3, 9223372036854775807, 32767, 0.5),
  (2, 2, 'CD-22', replace(hex(zeroblob(150)), '00', 'xy'), 9.99, 0, -9223372036854775808, -32768, null),
  (3, null, 'EF-333', 'Loose', 0, 2147483647, null, null, 1e300);
insert into orders values (1, 1, '2024-06-01T08:00:00', 'paid'), (2, 2, null, 'new'), (3, 7, '2024-06-01 08:00:00.5', 'new');
insert into order_items values (1, 1, 2, 12.50), (1, 2, 1, 9.99), (2, 1, 5, 12.5), (3, 3, 1, 0);
)sql";
}

// The tables of WebSchemaSql in an order that loads parents before their children.
inline const char* WebSchemaTables[] = {"users", "categories", "products", "orders", "order_items"};
