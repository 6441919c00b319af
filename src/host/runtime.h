#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "host/interface.h"
#include "host/value.h"

namespace catalog {

// A named procedure. One with several results returns them as a list; an `Error` that it throws
// passes to its caller.
using Procedure = std::function<Value(const List& arguments)>;

struct Arity {
  static constexpr std::size_t any = std::numeric_limits<std::size_t>::max();

  std::size_t least = 0;
  std::size_t most = 0;
};

// The host's Lisp environment. A name is "package::name"; a bare one lies in the current package.
// A name in a package that does not exist fails. Names are case-sensitive: the module gives every
// symbol and package in lower case, as the host's reader gives them after folding what a user
// types, and the host finds it as given.
//
// The module's constant data block, `catalog_constant_data` of `catalog_constant_data_length`
// bytes, is laid out as follows; every number is unsigned, 4 bytes, lowest byte first:
// - a header of 54 bytes: the ASCII mark "CATALOG constant data", zeros, and at bytes 50-53
//   (counted from 0) the length of the text below in bytes, even and from 2 to 16 MiB;
// - a zlib stream (RFC 1950) that inflates to exactly that many bytes: the text in UTF-16
//   little-endian, starting with the byte-order mark FF FE, every character ASCII;
// - a trailer of 32 bytes: the ASCII mark "end of constant data", zeros, and at bytes 28-31 the
//   CRC-32 (that of zlib) of every byte before the trailer.
// The text is `src/entry/constants.lisp` as it stands, its `;` comments and line ends (LF) kept. It
// is read in the usual Lisp syntax, of which it uses this: `;` starts a comment to the line's end;
// spaces and line ends separate; `(...)` is a list; `"..."` a text, where `\` takes the next
// character as it is; a number is written in digits; `:name` is a keyword; any other token is a
// symbol, bare or `package::name`, written in lower case. It is a list of Lisp data, each element
// either a load-time form or an item:
// - an element that is a list headed by a symbol is a load-time form, and only three may stand:
//   `(in-package P)` with one package name, `(use-package P ...)` and `(export S ...)`, each name a
//   bare symbol. Any other list headed by a symbol (`(defconstant ...)`, `(in-package)`, a name
//   given as a text as in `(in-package "kx-catalog-modul")` or `(export "x")`, a number in its
//   place) is a form that cannot run;
// - every other element is an item, kept as it is: a text, of which the first is "#.PI", a
//   number, a symbol or keyword standing alone, or a list that a symbol does not head (one headed
//   by a keyword or a number, say).
// A block whose bytes differ from this layout in any way is damaged, and so is a text that the
// reader cannot read as Lisp data. Beyond the syntax that the text uses, the reader may be as wide
// as the host's own: the stand-in's also takes tabs, CR and form feeds as blanks, folds upper case
// in symbols and keywords to lower, reads signed and decimal numbers, and runs `(export)` and
// `(use-package)` without a name as doing nothing. The module's block has none of these, and its
// CRC-32 keeps it so, so a reader may as well refuse them as damage. What it must refuse, failing
// as for damage, is a difference in the layout and a load-time form that cannot run.
class Runtime : public Interface {
 public:
  // Unpacks the module's constant data, runs its load-time forms (in-package, use-package,
  // export) in order, and returns the other items in order. The package that is current before
  // is the host's own, whichever it is: the module names no bare symbol before this call, and
  // none after it either. `(in-package P)` makes P current for the forms that follow (the
  // module's P, "kx-catalog-modul", is there before; the stand-in makes a missing P, which a host
  // may refuse instead), and `(export S ...)` exports from it; the host may make its own package
  // current again once this returns. `(use-package P ...)` makes what each P exports visible in the
  // current package: a name that the package has no symbol of its own for ("kx-catalog-modul::x",
  // or a bare "x" while it is current) finds the symbol that one of them exports, the first in the
  // order used, and defining, setting or putting a property under that name reaches that symbol;
  // what P does not export stays hidden. What P exports later, after this call, becomes visible in
  // the same way: use-package makes P's exports visible as they stand at each lookup. Fails for a
  // damaged block, naming what is wrong, a form that it cannot run, or a package that use-package
  // names and that does not exist.
  virtual List set_VV_data(std::span<const std::uint8_t> block) = 0;
  // Reads one datum of the module's own, evaluating a read-time constant such as "#.PI". NIL for
  // a text without one; fails for a malformed one.
  virtual Value string_to_object(std::string_view text) = 0;

  // Defines or replaces a named procedure.
  virtual void MFnew(std::string_view name, Arity arity, Procedure procedure) = 0;
  // Calls a named procedure and returns its result. Fails when there is none, or the number of
  // arguments lies outside its arity.
  virtual Value funcall(std::string_view name, const List& arguments) = 0;

  // Declares a global variable; one that has a value keeps it.
  virtual void declare_special(std::string_view name) = 0;
  // Fails when the variable has no value. NIL is a value.
  virtual Value symbol_value(std::string_view name) = 0;
  // Gives the variable the value, declaring it when needed.
  virtual void set(std::string_view name, Value value) = 0;
  // Sets the property on the symbol's property list, replacing an earlier value.
  virtual void put_property(std::string_view name, std::string_view property, Value value) = 0;

  // Makes a symbol visible in another package under its own name; fails when that package has
  // another symbol of the name.
  virtual void import(std::string_view name, std::string_view package) = 0;
  // As `import`, but hides the package's own symbol of the name.
  virtual void shadowing_import(std::string_view name, std::string_view package) = 0;
  // Exports a symbol from the package, importing it there first. The module always names the
  // package; an empty one, for the host's own use (as its loader may run `(export S ...)` in
  // `set_VV_data`), means the package that is current then.
  virtual void export_symbol(std::string_view name, std::string_view package) = 0;
};

}  // namespace catalog
