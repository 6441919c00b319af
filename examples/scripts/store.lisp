; Stores a part, a dynamic part and an extrusion, and places the last. It needs examples/settings.lisp,
; and a home that does not have these entries yet.
StoreStandardPart
(pick "/rig/plate")
:gr (choose "firma")
ok

StoreDynStandardPart
(pick "/clamp")
:gr (choose "firma")
ok

StoreWpExtrusion
:wp (pick "/sketch")
:name "angle-20"
:gr (choose "firma")
ok

LoadStandardPart
(choose "firma/angle-20" 120)
:pospkt (0 200 0)
ok
(catalog)
