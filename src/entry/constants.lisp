; The module's constant data. The build packs this text into the block that the host's loader reads.
; The loader runs the forms in order and hands the other items to the entry.
((in-package kx-catalog-modul)

 (use-package wex custom kx-stand kx-msg kx-strings kx-vnvers kx-lage kx-ersetzen kx-nullen
              kx-catalog-laden kx-icon-erzfenst kx-icon-modul)

 ; The dialogs among these are defined at activation, and kx-catalog-laden-l-dialog not at all.
 (export kx-catalog-init
         kx-catalog-activate
         kx_catalog_adm
         kx-catalog-laden-dialog
         kx-catalog-laden-l-dialog
         kx-catalog-laden-linear-dialog
         kx-catalog-laden-radial-dialog
         kx-catalog-save-dialog
         kx-catalog-save-wp-extrude-dialog
         kx-catalog-save-dyn-dialog
         kx-catalog-add-to-menu
         kx-catalog-define-dialogs
         kx-catalog-vorgaben
         kx-catalog-verwaltung-dialog
         kx-catpos-part-ersetzen-ex
         kx-pnull-dir-dialog
         kx-pnull-dialog
         kx-pnull-ae-ksyst-dialog
         kx-catalog-enable-dyn-para-commands
         kx-catalog-disable-dyn-para-commands
         kx-catalog-get-qd-or-qj-state
         kx-catalog-load-qde-macros
         kx-catalog-load-jvxe-macros
         kx-catalog-activate-qde-kopp
         kx-catalog-activate-jvxe-kopp
         kx-catalog-get-qde-loesung
         kx-catalog-get-jvxe-loesung
         kx-catalog-set-persist-data-last-part
         kx-catalog-get-main-group-name
         kx-catalog-set-standards-name
         kx-catalog-add-favorite
         kx-catalog-remove-favorite
         kx-catalog-gen-temp-string)

 (export *kx-catalog-qel-kommando*
         *kx-catalog-userinterface-ende*
         *kx-catalog-userinterface-verwaltung*
         *kx-catalog-userinterface-save*
         *kx-catalog-all-main-company-groups*
         *kx-cat-uict-pixel-postfix*
         *kx-catalog-jvxe-module-name*)

 "#.PI")
