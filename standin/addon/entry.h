#pragma once

#include <string>
#include <vector>

#include "standin/addon/catalog_files.h"
#include "standin/host/form.h"
#include "standin/host/model.h"

namespace standin {

// One entry of the catalogue, read and checked:
//   (part ...) or (assembly ...)              a stored part
//   (table (row "NAME" (part ...)) ...)       one part for each row
//   (extrusion "NAME" (profile (u v) ...))    a profile, whose length is given at each load
class Entry {
 public:
  enum class Type { part, table, extrusion };
  // An outline is what a listing shows, its type and parameters, read without the parts, so that a
  // large entry takes little memory; it serves nothing else.
  enum class Reading { whole, outline };

  Entry(const CatalogFiles& files, const std::string& path, Reading reading = Reading::whole);
  // The entry whole, as a change of it reads it.
  Entry(const CatalogFiles& files, const CatalogFiles::Change& change, const std::string& path);

  Type type() const { return type_; }
  // What `(choose)` needs after the path, for a person.
  std::string parameters() const;
  // The name of a row, or a length, from what the user gave; NIL for a stored part.
  Value parameter(std::span<const Value> given) const;
  // A node for the tree. Loads with the same parameter share their contents.
  Node instantiate(Model& model, const Value& parameter) const;
  // What a stored part's contents are labelled when loaded from the entry as it is now.
  std::string label() const { return label_of(path_, form_); }
  // Whether storing the text would leave the entry holding what it holds: the same part or
  // profile, whatever its comments, its layout, its labels or the spelling of its numbers.
  bool holds(const std::string& text) const;

  // The label of what an entry holds, made of its path and a checksum of its form, so that an
  // entry which has been stored anew does not pass for the old one.
  static std::string label_of(const std::string& path, const Value& form);

 private:
  Entry(std::string path, std::string source, Value form, Reading reading);

  struct Row {
    std::string name;
    Value form;
  };

  void read_rows(const Form& table, Reading reading);
  Value instance_form(const Value& parameter) const;

  std::string path_;
  std::string source_;
  Value form_;
  Type type_ = Type::part;
  std::vector<Row> rows_;
  Value profile_;
};

std::string print_extrusion(const std::string& name, const Value& profile);

}  // namespace standin
