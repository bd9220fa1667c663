// Aliases of the run: a global alias (.set ALIAS,TARGET after .globl or
// .weak ALIAS) is another name of its target in every file of the run. Files
// read after the alias's own file reach the target through this table;
// functions and variables that earlier files made for the alias's name are
// folded onto the target at the end of the run (or at a reset).
#ifndef QEL_ALIAS_H
#define QEL_ALIAS_H

#include <string_view>

class Centity;

void alias_define(std::string_view name, Centity *targetP);
Centity *alias_target(std::string_view name);
// Moves the relations of every parentless function and variable named like
// an alias to the alias's target (uses added, marks ORed, the target's
// position kept when it has one), merges the address variables of such
// names into the target's own, made when it has none, and hides the folded
// entities; then forgets the aliases.
void fold_aliases();

#endif
