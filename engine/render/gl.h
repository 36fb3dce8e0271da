// The one place that includes the OpenGL ES 2 headers, so the rest of the engine does not care
// where a platform keeps them.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
