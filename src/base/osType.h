#pragma once

// GNU dialects predefine "linux" as a macro; the enumerator keeps the system's own name.
#ifdef linux
#undef linux
#endif

enum class OSType : int { unknown = 0, linux = 1, macosx = 2, windows = 3 };
