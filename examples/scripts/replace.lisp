; Two M6 screws are placed, and then all of them are replaced by M8.
LoadStandardPart
(choose "normteile/screws/din933" "M6x20")
(pick "/rig/plate:h1.top" "/rig/plate:h2.bottom")
ok

ReplaceSharedStandardPart
(pick "/din933-m6x20")
:p-quelle
(choose "normteile/screws/din933" "M8x25")
:positioning (move :by (0 0 1.6))
ok
(model)
