#include "app/Log.h"

namespace modVedivad {
// Defines the category the header declares; its messages go under the name vedivad.app.
Q_LOGGING_CATEGORY(lcApp, "vedivad.app")
}
