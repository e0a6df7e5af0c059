// the sound process: "__snd_proc", whose end destroys the sound units left over
#pragma once

namespace morva {

// Creates the sound process and hands it to the host.
void snd_proc_init();

}  // namespace morva
