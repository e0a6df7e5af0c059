// OpenGL driver: the one list of entry points the driver calls, by group; the table, its resolver and the tests' recording twin are made from it
#pragma once

// X(name) is an OpenGL function (its type comes from the GL headers); W(name) a window-system
// function (its type is plat::name_t).

// the window-system functions the library exports, in the order they are resolved
#define OGL_ENTRIES_WGL(W) \
    W(wglCopyContext) W(wglCreateContext) W(wglCreateLayerContext) W(wglDeleteContext) W(wglGetCurrentContext) \
    W(wglGetCurrentDC) W(wglGetProcAddress) W(wglMakeCurrent) W(wglShareLists) W(wglUseFontBitmapsA) \
    W(wglUseFontBitmapsW) W(wglDescribeLayerPlane) W(wglSetLayerPaletteEntries) W(wglGetLayerPaletteEntries) \
    W(wglRealizeLayerPalette) W(wglSwapLayerBuffers) W(wglChoosePixelFormat) W(wglSetPixelFormat) \
    W(wglGetPixelFormat) W(wglDescribePixelFormat) W(wglSwapBuffers) W(wglSwapIntervalEXT)

// every entry point of OpenGL 1.1, in alphabetical order
#define OGL_ENTRIES_GL11(X) \
    X(glAccum) X(glAlphaFunc) X(glAreTexturesResident) X(glArrayElement) X(glBegin) X(glBindTexture) \
    X(glBitmap) X(glBlendFunc) X(glCallList) X(glCallLists) X(glClear) X(glClearAccum) X(glClearColor) \
    X(glClearDepth) X(glClearIndex) X(glClearStencil) X(glClipPlane) X(glColor3b) X(glColor3bv) X(glColor3d) \
    X(glColor3dv) X(glColor3f) X(glColor3fv) X(glColor3i) X(glColor3iv) X(glColor3s) X(glColor3sv) \
    X(glColor3ub) X(glColor3ubv) X(glColor3ui) X(glColor3uiv) X(glColor3us) X(glColor3usv) X(glColor4b) \
    X(glColor4bv) X(glColor4d) X(glColor4dv) X(glColor4f) X(glColor4fv) X(glColor4i) X(glColor4iv) \
    X(glColor4s) X(glColor4sv) X(glColor4ub) X(glColor4ubv) X(glColor4ui) X(glColor4uiv) X(glColor4us) \
    X(glColor4usv) X(glColorMask) X(glColorMaterial) X(glColorPointer) X(glCopyPixels) X(glCopyTexImage1D) \
    X(glCopyTexImage2D) X(glCopyTexSubImage1D) X(glCopyTexSubImage2D) X(glCullFace) X(glDeleteLists) \
    X(glDeleteTextures) X(glDepthFunc) X(glDepthMask) X(glDepthRange) X(glDisable) X(glDisableClientState) \
    X(glDrawArrays) X(glDrawBuffer) X(glDrawElements) X(glDrawPixels) X(glEdgeFlag) X(glEdgeFlagPointer) \
    X(glEdgeFlagv) X(glEnable) X(glEnableClientState) X(glEnd) X(glEndList) X(glEvalCoord1d) X(glEvalCoord1dv) \
    X(glEvalCoord1f) X(glEvalCoord1fv) X(glEvalCoord2d) X(glEvalCoord2dv) X(glEvalCoord2f) X(glEvalCoord2fv) \
    X(glEvalMesh1) X(glEvalMesh2) X(glEvalPoint1) X(glEvalPoint2) X(glFeedbackBuffer) X(glFinish) X(glFlush) \
    X(glFogf) X(glFogfv) X(glFogi) X(glFogiv) X(glFrontFace) X(glFrustum) X(glGenLists) X(glGenTextures) \
    X(glGetBooleanv) X(glGetClipPlane) X(glGetDoublev) X(glGetError) X(glGetFloatv) X(glGetIntegerv) \
    X(glGetLightfv) X(glGetLightiv) X(glGetMapdv) X(glGetMapfv) X(glGetMapiv) X(glGetMaterialfv) \
    X(glGetMaterialiv) X(glGetPixelMapfv) X(glGetPixelMapuiv) X(glGetPixelMapusv) X(glGetPointerv) \
    X(glGetPolygonStipple) X(glGetString) X(glGetTexEnvfv) X(glGetTexEnviv) X(glGetTexGendv) X(glGetTexGenfv) \
    X(glGetTexGeniv) X(glGetTexImage) X(glGetTexLevelParameterfv) X(glGetTexLevelParameteriv) \
    X(glGetTexParameterfv) X(glGetTexParameteriv) X(glHint) X(glIndexMask) X(glIndexPointer) X(glIndexd) \
    X(glIndexdv) X(glIndexf) X(glIndexfv) X(glIndexi) X(glIndexiv) X(glIndexs) X(glIndexsv) X(glIndexub) \
    X(glIndexubv) X(glInitNames) X(glInterleavedArrays) X(glIsEnabled) X(glIsList) X(glIsTexture) \
    X(glLightModelf) X(glLightModelfv) X(glLightModeli) X(glLightModeliv) X(glLightf) X(glLightfv) X(glLighti) \
    X(glLightiv) X(glLineStipple) X(glLineWidth) X(glListBase) X(glLoadIdentity) X(glLoadMatrixd) \
    X(glLoadMatrixf) X(glLoadName) X(glLogicOp) X(glMap1d) X(glMap1f) X(glMap2d) X(glMap2f) X(glMapGrid1d) \
    X(glMapGrid1f) X(glMapGrid2d) X(glMapGrid2f) X(glMaterialf) X(glMaterialfv) X(glMateriali) X(glMaterialiv) \
    X(glMatrixMode) X(glMultMatrixd) X(glMultMatrixf) X(glNewList) X(glNormal3b) X(glNormal3bv) X(glNormal3d) \
    X(glNormal3dv) X(glNormal3f) X(glNormal3fv) X(glNormal3i) X(glNormal3iv) X(glNormal3s) X(glNormal3sv) \
    X(glNormalPointer) X(glOrtho) X(glPassThrough) X(glPixelMapfv) X(glPixelMapuiv) X(glPixelMapusv) \
    X(glPixelStoref) X(glPixelStorei) X(glPixelTransferf) X(glPixelTransferi) X(glPixelZoom) X(glPointSize) \
    X(glPolygonMode) X(glPolygonOffset) X(glPolygonStipple) X(glPopAttrib) X(glPopClientAttrib) X(glPopMatrix) \
    X(glPopName) X(glPrioritizeTextures) X(glPushAttrib) X(glPushClientAttrib) X(glPushMatrix) X(glPushName) \
    X(glRasterPos2d) X(glRasterPos2dv) X(glRasterPos2f) X(glRasterPos2fv) X(glRasterPos2i) X(glRasterPos2iv) \
    X(glRasterPos2s) X(glRasterPos2sv) X(glRasterPos3d) X(glRasterPos3dv) X(glRasterPos3f) X(glRasterPos3fv) \
    X(glRasterPos3i) X(glRasterPos3iv) X(glRasterPos3s) X(glRasterPos3sv) X(glRasterPos4d) X(glRasterPos4dv) \
    X(glRasterPos4f) X(glRasterPos4fv) X(glRasterPos4i) X(glRasterPos4iv) X(glRasterPos4s) X(glRasterPos4sv) \
    X(glReadBuffer) X(glReadPixels) X(glRectd) X(glRectdv) X(glRectf) X(glRectfv) X(glRecti) X(glRectiv) \
    X(glRects) X(glRectsv) X(glRenderMode) X(glRotated) X(glRotatef) X(glScaled) X(glScalef) X(glScissor) \
    X(glSelectBuffer) X(glShadeModel) X(glStencilFunc) X(glStencilMask) X(glStencilOp) X(glTexCoord1d) \
    X(glTexCoord1dv) X(glTexCoord1f) X(glTexCoord1fv) X(glTexCoord1i) X(glTexCoord1iv) X(glTexCoord1s) \
    X(glTexCoord1sv) X(glTexCoord2d) X(glTexCoord2dv) X(glTexCoord2f) X(glTexCoord2fv) X(glTexCoord2i) \
    X(glTexCoord2iv) X(glTexCoord2s) X(glTexCoord2sv) X(glTexCoord3d) X(glTexCoord3dv) X(glTexCoord3f) \
    X(glTexCoord3fv) X(glTexCoord3i) X(glTexCoord3iv) X(glTexCoord3s) X(glTexCoord3sv) X(glTexCoord4d) \
    X(glTexCoord4dv) X(glTexCoord4f) X(glTexCoord4fv) X(glTexCoord4i) X(glTexCoord4iv) X(glTexCoord4s) \
    X(glTexCoord4sv) X(glTexCoordPointer) X(glTexEnvf) X(glTexEnvfv) X(glTexEnvi) X(glTexEnviv) X(glTexGend) \
    X(glTexGendv) X(glTexGenf) X(glTexGenfv) X(glTexGeni) X(glTexGeniv) X(glTexImage1D) X(glTexImage2D) \
    X(glTexParameterf) X(glTexParameterfv) X(glTexParameteri) X(glTexParameteriv) X(glTexSubImage1D) \
    X(glTexSubImage2D) X(glTranslated) X(glTranslatef) X(glVertex2d) X(glVertex2dv) X(glVertex2f) \
    X(glVertex2fv) X(glVertex2i) X(glVertex2iv) X(glVertex2s) X(glVertex2sv) X(glVertex3d) X(glVertex3dv) \
    X(glVertex3f) X(glVertex3fv) X(glVertex3i) X(glVertex3iv) X(glVertex3s) X(glVertex3sv) X(glVertex4d) \
    X(glVertex4dv) X(glVertex4f) X(glVertex4fv) X(glVertex4i) X(glVertex4iv) X(glVertex4s) X(glVertex4sv) \
    X(glVertexPointer) X(glViewport)

// vertex-array extension functions and the range draw, resolved with the core
#define OGL_ENTRIES_VERTEX_ARRAY(X) \
    X(glArrayElementEXT) X(glDrawArraysEXT) X(glVertexPointerEXT) X(glNormalPointerEXT) X(glColorPointerEXT) \
    X(glIndexPointerEXT) X(glTexCoordPointerEXT) X(glEdgeFlagPointerEXT) X(glGetPointervEXT) \
    X(glArrayElementArrayEXT) X(glAddSwapHintRectWIN) X(glColorTableEXT) X(glDrawRangeElements)

// texture compression, resolved with the core and fetched again by the probe
#define OGL_ENTRIES_COMPRESSION(X) \
    X(glCompressedTexImage3DARB) X(glCompressedTexImage2DARB) X(glCompressedTexImage1DARB) \
    X(glCompressedTexSubImage3DARB) X(glCompressedTexSubImage2DARB) X(glCompressedTexSubImage1DARB) \
    X(glGetCompressedTexImageARB)

// GL_ARB_multitexture
#define OGL_ENTRIES_MULTITEXTURE(X) \
    X(glActiveTextureARB) X(glClientActiveTextureARB) X(glMultiTexCoord1dARB) X(glMultiTexCoord1dvARB) \
    X(glMultiTexCoord1fARB) X(glMultiTexCoord1fvARB) X(glMultiTexCoord1iARB) X(glMultiTexCoord1ivARB) \
    X(glMultiTexCoord1sARB) X(glMultiTexCoord1svARB) X(glMultiTexCoord2dARB) X(glMultiTexCoord2dvARB) \
    X(glMultiTexCoord2fARB) X(glMultiTexCoord2fvARB) X(glMultiTexCoord2iARB) X(glMultiTexCoord2ivARB) \
    X(glMultiTexCoord2sARB) X(glMultiTexCoord2svARB) X(glMultiTexCoord3dARB) X(glMultiTexCoord3dvARB) \
    X(glMultiTexCoord3fARB) X(glMultiTexCoord3fvARB) X(glMultiTexCoord3iARB) X(glMultiTexCoord3ivARB) \
    X(glMultiTexCoord3sARB) X(glMultiTexCoord3svARB) X(glMultiTexCoord4dARB) X(glMultiTexCoord4dvARB) \
    X(glMultiTexCoord4fARB) X(glMultiTexCoord4fvARB) X(glMultiTexCoord4iARB) X(glMultiTexCoord4ivARB) \
    X(glMultiTexCoord4sARB) X(glMultiTexCoord4svARB)

// GL_ARB_transpose_matrix
#define OGL_ENTRIES_TRANSPOSE(X) \
    X(glLoadTransposeMatrixfARB) X(glMultTransposeMatrixfARB)

// GL_ARB_vertex_buffer_object
#define OGL_ENTRIES_VBO(X) \
    X(glBindBufferARB) X(glDeleteBuffersARB) X(glGenBuffersARB) X(glIsBufferARB) X(glBufferDataARB) \
    X(glBufferSubDataARB) X(glGetBufferSubDataARB) X(glMapBufferARB) X(glUnmapBufferARB) \
    X(glGetBufferParameterivARB) X(glGetBufferPointervARB)

// vertex attributes, shared by GL_ARB_vertex_program and GL_ARB_vertex_shader
#define OGL_ENTRIES_VERTEX_ATTRIB(X) \
    X(glVertexAttrib1sARB) X(glVertexAttrib1svARB) X(glVertexAttrib1fARB) X(glVertexAttrib1fvARB) \
    X(glVertexAttrib1dARB) X(glVertexAttrib1dvARB) X(glVertexAttrib2sARB) X(glVertexAttrib2svARB) \
    X(glVertexAttrib2fARB) X(glVertexAttrib2fvARB) X(glVertexAttrib2dARB) X(glVertexAttrib2dvARB) \
    X(glVertexAttrib3sARB) X(glVertexAttrib3svARB) X(glVertexAttrib3fARB) X(glVertexAttrib3fvARB) \
    X(glVertexAttrib3dARB) X(glVertexAttrib3dvARB) X(glVertexAttrib4sARB) X(glVertexAttrib4fARB) \
    X(glVertexAttrib4dARB) X(glVertexAttrib4NubARB) X(glVertexAttrib4bvARB) X(glVertexAttrib4svARB) \
    X(glVertexAttrib4ivARB) X(glVertexAttrib4ubvARB) X(glVertexAttrib4usvARB) X(glVertexAttrib4uivARB) \
    X(glVertexAttrib4fvARB) X(glVertexAttrib4dvARB) X(glVertexAttrib4NbvARB) X(glVertexAttrib4NsvARB) \
    X(glVertexAttrib4NivARB) X(glVertexAttrib4NubvARB) X(glVertexAttrib4NusvARB) X(glVertexAttrib4NuivARB) \
    X(glVertexAttribPointerARB) X(glEnableVertexAttribArrayARB) X(glDisableVertexAttribArrayARB)

// the rest of GL_ARB_vertex_program
#define OGL_ENTRIES_ARB_PROGRAM(X) \
    X(glProgramStringARB) X(glBindProgramARB) X(glDeleteProgramsARB) X(glGenProgramsARB) \
    X(glProgramEnvParameter4dARB) X(glProgramEnvParameter4dvARB) X(glProgramEnvParameter4fARB) \
    X(glProgramEnvParameter4fvARB) X(glProgramLocalParameter4dARB) X(glProgramLocalParameter4dvARB) \
    X(glProgramLocalParameter4fARB) X(glProgramLocalParameter4fvARB) X(glGetProgramEnvParameterdvARB) \
    X(glGetProgramEnvParameterfvARB) X(glGetProgramLocalParameterdvARB) X(glGetProgramLocalParameterfvARB) \
    X(glGetProgramivARB) X(glIsProgramARB)

// vertex attribute queries, shared by both vertex extensions
#define OGL_ENTRIES_GET_VERTEX_ATTRIB(X) \
    X(glGetVertexAttribdvARB) X(glGetVertexAttribfvARB) X(glGetVertexAttribivARB) \
    X(glGetVertexAttribPointervARB)

// GL_ARB_shader_objects
#define OGL_ENTRIES_SHADER_OBJECTS(X) \
    X(glDeleteObjectARB) X(glGetHandleARB) X(glDetachObjectARB) X(glCreateShaderObjectARB) \
    X(glShaderSourceARB) X(glCompileShaderARB) X(glCreateProgramObjectARB) X(glAttachObjectARB) \
    X(glLinkProgramARB) X(glUseProgramObjectARB) X(glValidateProgramARB) X(glUniform1fARB) X(glUniform1iARB) \
    X(glUniform2fARB) X(glUniform2iARB) X(glUniform3fARB) X(glUniform3iARB) X(glUniform4fARB) \
    X(glUniform4iARB) X(glUniform1fvARB) X(glUniform1ivARB) X(glUniform2fvARB) X(glUniform2ivARB) \
    X(glUniform3fvARB) X(glUniform3ivARB) X(glUniform4fvARB) X(glUniform4ivARB) X(glUniformMatrix2fvARB) \
    X(glUniformMatrix3fvARB) X(glUniformMatrix4fvARB) X(glGetObjectParameterfvARB) \
    X(glGetObjectParameterivARB) X(glGetInfoLogARB) X(glGetAttachedObjectsARB) X(glGetUniformLocationARB) \
    X(glGetActiveUniformARB) X(glGetUniformfvARB) X(glGetUniformivARB) X(glGetShaderSourceARB)

// the rest of GL_ARB_vertex_shader
#define OGL_ENTRIES_VERTEX_SHADER(X) \
    X(glBindAttribLocationARB) X(glGetActiveAttribARB) X(glGetAttribLocationARB)

// GL_ATI_fragment_shader
#define OGL_ENTRIES_ATI_FRAGMENT_SHADER(X) \
    X(glBeginFragmentShaderATI) X(glEndFragmentShaderATI) X(glBindFragmentShaderATI) \
    X(glDeleteFragmentShaderATI) X(glGenFragmentShadersATI) X(glPassTexCoordATI) X(glSampleMapATI) \
    X(glColorFragmentOp1ATI) X(glColorFragmentOp2ATI) X(glColorFragmentOp3ATI) X(glAlphaFragmentOp1ATI) \
    X(glAlphaFragmentOp2ATI) X(glAlphaFragmentOp3ATI) X(glSetFragmentShaderConstantATI)

// GL_ATI_vertex_array_object
#define OGL_ENTRIES_ATI_VAO(X) \
    X(glNewObjectBufferATI) X(glIsObjectBufferATI) X(glUpdateObjectBufferATI) X(glGetObjectBufferfvATI) \
    X(glGetObjectBufferivATI) X(glFreeObjectBufferATI) X(glArrayObjectATI) X(glGetArrayObjectfvATI) \
    X(glGetArrayObjectivATI) X(glVariantArrayObjectATI) X(glGetVariantArrayObjectfvATI) \
    X(glGetVariantArrayObjectivATI)

// GL_ATI_draw_buffers
#define OGL_ENTRIES_ATI_DRAW_BUFFERS(X) \
    X(glDrawBuffersATI)

// GL_EXT_blend_color
#define OGL_ENTRIES_BLEND_COLOR(X) \
    X(glBlendColorEXT)

// GL_EXT_compiled_vertex_array
#define OGL_ENTRIES_CVA(X) \
    X(glLockArraysEXT) X(glUnlockArraysEXT)

// GL_EXT_secondary_color
#define OGL_ENTRIES_SECONDARY_COLOR(X) \
    X(glSecondaryColor3fEXT) X(glSecondaryColor3dEXT) X(glSecondaryColor3bEXT) X(glSecondaryColor3sEXT) \
    X(glSecondaryColor3iEXT) X(glSecondaryColor3ubEXT) X(glSecondaryColor3usEXT) X(glSecondaryColor3uiEXT) \
    X(glSecondaryColor3fvEXT) X(glSecondaryColor3dvEXT) X(glSecondaryColor3bvEXT) X(glSecondaryColor3svEXT) \
    X(glSecondaryColor3ivEXT) X(glSecondaryColor3ubvEXT) X(glSecondaryColor3usvEXT) X(glSecondaryColor3uivEXT) \
    X(glSecondaryColorPointerEXT)

// GL_EXT_texture3D
#define OGL_ENTRIES_TEXTURE3D(X) \
    X(glTexImage3DEXT)

// GL_NV_register_combiners
#define OGL_ENTRIES_REGISTER_COMBINERS(X) \
    X(glCombinerParameterfvNV) X(glCombinerParameterivNV) X(glCombinerParameterfNV) X(glCombinerParameteriNV) \
    X(glCombinerInputNV) X(glCombinerOutputNV) X(glFinalCombinerInputNV) X(glGetCombinerInputParameterfvNV) \
    X(glGetCombinerInputParameterivNV) X(glGetCombinerOutputParameterfvNV) X(glGetCombinerOutputParameterivNV) \
    X(glGetFinalCombinerInputParameterfvNV) X(glGetFinalCombinerInputParameterivNV)

// GL_NV_register_combiners2
#define OGL_ENTRIES_REGISTER_COMBINERS2(X) \
    X(glCombinerStageParameterfvNV) X(glGetCombinerStageParameterfvNV)

// GL_NV_fragment_program
#define OGL_ENTRIES_NV_FRAGMENT_PROGRAM(X) \
    X(glProgramNamedParameter4fNV) X(glProgramNamedParameter4dNV) X(glProgramNamedParameter4fvNV) \
    X(glProgramNamedParameter4dvNV) X(glGetProgramNamedParameterfvNV) X(glGetProgramNamedParameterdvNV)

// GL_NV_vertex_program
#define OGL_ENTRIES_NV_VERTEX_PROGRAM(X) \
    X(glBindProgramNV) X(glDeleteProgramsNV) X(glExecuteProgramNV) X(glGenProgramsNV) \
    X(glAreProgramsResidentNV) X(glRequestResidentProgramsNV) X(glGetProgramParameterfvNV) \
    X(glGetProgramParameterdvNV) X(glGetProgramivNV) X(glGetProgramStringNV) X(glGetTrackMatrixivNV) \
    X(glGetVertexAttribdvNV) X(glGetVertexAttribfvNV) X(glGetVertexAttribivNV) X(glGetVertexAttribPointervNV) \
    X(glIsProgramNV) X(glLoadProgramNV) X(glProgramParameter4fNV) X(glProgramParameter4dNV) \
    X(glProgramParameter4dvNV) X(glProgramParameter4fvNV) X(glProgramParameters4dvNV) \
    X(glProgramParameters4fvNV) X(glTrackMatrixNV)

// the window-system extension strings
#define OGL_ENTRIES_WGL_EXTENSIONS_STRING(W) \
    W(wglGetExtensionsStringARB) W(wglGetExtensionsStringEXT)

// WGL_ARB_pixel_format
#define OGL_ENTRIES_WGL_PIXEL_FORMAT(W) \
    W(wglGetPixelFormatAttribivARB) W(wglGetPixelFormatAttribfvARB) W(wglChoosePixelFormatARB)

// WGL_ARB_pbuffer
#define OGL_ENTRIES_WGL_PBUFFER(W) \
    W(wglCreatePbufferARB) W(wglGetPbufferDCARB) W(wglReleasePbufferDCARB) W(wglDestroyPbufferARB) \
    W(wglQueryPbufferARB)

// WGL_ARB_render_texture
#define OGL_ENTRIES_WGL_RENDER_TEXTURE(W) \
    W(wglBindTexImageARB) W(wglReleaseTexImageARB) W(wglSetPbufferAttribARB)

// Every entry point, each once: the fields of the table.
#define OGL_ENTRIES_ALL(X, W) \
    OGL_ENTRIES_WGL(W) \
    OGL_ENTRIES_GL11(X) \
    OGL_ENTRIES_VERTEX_ARRAY(X) \
    OGL_ENTRIES_COMPRESSION(X) \
    OGL_ENTRIES_MULTITEXTURE(X) \
    OGL_ENTRIES_TRANSPOSE(X) \
    OGL_ENTRIES_VBO(X) \
    OGL_ENTRIES_VERTEX_ATTRIB(X) \
    OGL_ENTRIES_ARB_PROGRAM(X) \
    OGL_ENTRIES_GET_VERTEX_ATTRIB(X) \
    OGL_ENTRIES_SHADER_OBJECTS(X) \
    OGL_ENTRIES_VERTEX_SHADER(X) \
    OGL_ENTRIES_ATI_FRAGMENT_SHADER(X) \
    OGL_ENTRIES_ATI_VAO(X) \
    OGL_ENTRIES_ATI_DRAW_BUFFERS(X) \
    OGL_ENTRIES_BLEND_COLOR(X) \
    OGL_ENTRIES_CVA(X) \
    OGL_ENTRIES_SECONDARY_COLOR(X) \
    OGL_ENTRIES_TEXTURE3D(X) \
    OGL_ENTRIES_REGISTER_COMBINERS(X) \
    OGL_ENTRIES_REGISTER_COMBINERS2(X) \
    OGL_ENTRIES_NV_FRAGMENT_PROGRAM(X) \
    OGL_ENTRIES_NV_VERTEX_PROGRAM(X) \
    OGL_ENTRIES_WGL_EXTENSIONS_STRING(W) \
    OGL_ENTRIES_WGL_PIXEL_FORMAT(W) \
    OGL_ENTRIES_WGL_PBUFFER(W) \
    OGL_ENTRIES_WGL_RENDER_TEXTURE(W)
