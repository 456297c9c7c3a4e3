// What a display tells the GL device (gl_device.cpp) about a context the
// system may take away and give back, as a browser does with a WebGL
// context: in between, devices make no GL calls; once it is back, the
// active device builds its shaders, buffers, textures and frame target
// again from copies it kept, and the handles the renderer holds stay valid.
#pragma once

namespace platform::gpu {

// Devices created after this keep a copy of every mesh and texture they
// upload, so they can rebuild them on a new context. Costs the memory of
// the copies; a display whose context cannot come back leaves it off.
void KeepSourcesForRestore(bool keep);

// The context lost earlier (NotifyContextLost) works again: the devices
// made on it rebuild everything at their next frame.
void NotifyContextRestored();

}  // namespace platform::gpu
