// The accounts library: shop sign-up and login, operators, rights, stores and staff.
