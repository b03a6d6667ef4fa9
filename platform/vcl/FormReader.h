// The reader of form descriptions, which TForm::ReadDescription calls: it
// makes the components, binds the fields and handlers and sets properties.
#pragma once

#include "Forms.h"

#include <functional>
#include <set>
#include <string>

namespace vcl {

using TFindField = std::function<const TForm::TField*(const std::string&)>;
using TFindHandler = std::function<TNotifyEvent*(const std::string&)>;

// Reads `text` into `form`; returns the names of the fields it set. Raises
// Exception, naming the line, for anything it does not understand and for a
// component whose class does not fit its field.
std::set<std::string> ReadFormDescription(TForm* form, const std::string& text,
                                          TFindField findField, TFindHandler findHandler);

} // namespace vcl
