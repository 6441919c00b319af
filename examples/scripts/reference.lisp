; The clamp gets its reference system at its foot, and is then seated by it.
SetRefsystStandardPart
(pick "/clamp")
:positioning (move :by (0 0 -8))
ok

CopyStandardPart
(pick "/clamp")
(pick "/rig/plate:h1.top")
ok

; The reference system as a workplane of the rig, and from a workplane back to another part.
WpFromRefsystStandardPart
(pick "/clamp")
:name "foot"
:besitzer (pick "/rig")
ok

kx-pnull-dialog :teil_bgr
(pick "/rig/wall")
ok
(model)
