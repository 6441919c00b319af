; Chooses the ANSI standard and simplified models, with no warning about an unknown material. The
; browser then opens at the ANSI parts, and the defaults are kept in the home for the next start.
DefaultsStandardPart :use-ansi :v_ver :meld :off
ok

LoadStandardPart
(choose "ansi_parts/screws/b18.3-quarter-x1")
(pick "/rig/plate:h1.top")
ok
(catalog)
