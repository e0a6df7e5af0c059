// OpenGL driver: the OpenGL types and values the driver uses, with the prototypes the table takes its field types from
#pragma once

// Only the types and values are used: the driver never links against an OpenGL library,
// it calls every function through its device's entry-point table.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// Two entry points of the vertex-array extension family that the GL headers lack.
extern "C" {
void GLAPIENTRY glArrayElementArrayEXT(GLenum mode, GLsizei count, const GLvoid* indices);
void GLAPIENTRY glAddSwapHintRectWIN(GLint x, GLint y, GLsizei width, GLsizei height);
}
