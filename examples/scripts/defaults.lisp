; Changes the standard, and makes a part a favourite in the middle of loading it.
DefaultsStandardPart :use-ansi :v_ver :meld :off
ok

LoadStandardPart
(choose "ansi_parts/screws/b18.3-quarter-x1")
AddFavoriteStandardPart
yes
(pick "/rig/plate:h1.top")
ok

RemoveFavoriteStandardPart :favorite
(choose "ansi_parts/screws/b18.3-quarter-x1")
ok
