#pragma once

namespace modVedivad {

// At start, before the database is opened: a Vedivad.mdb that is an Access (Jet) database is
// converted into Vedivad's own, if the user agrees; if not, the program ends and nothing is
// changed. Any other file is left to the opening.
void ConvertAccessDatabase();

} // namespace modVedivad
