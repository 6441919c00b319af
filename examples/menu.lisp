(menu)
