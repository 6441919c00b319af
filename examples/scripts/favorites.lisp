; Makes a screw a favourite in the middle of loading it, and a washer once it is loaded; then the
; screw is no longer one. (catalog) lists the favourites at its end.
LoadStandardPart
(choose "normteile/screws/din912-m6x20")
AddFavoriteStandardPart
yes
(pick "/rig/plate:h1.top")
ok

LoadStandardPart
(choose "normteile/washers/din125-6.4")
(pick "/rig/plate:h2.top")
ok
AddFavoriteStandardPart
yes
(catalog)

RemoveFavoriteStandardPart :favorite
(choose "normteile/screws/din912-m6x20")
ok
(catalog)
