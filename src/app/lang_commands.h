// The language-pack commands: lang_list, lang_install and lang_template, over the folder
// "lang" of the data folder. All three run on the main thread, one call at a time.
#pragma once

#include "app/command_table.h"

namespace sk {

void add_lang_commands(CommandTable& table);

}  // namespace sk
