// Caption scenes (stub): each resolves the frame.
#include "scenes/scenes.h"
#include "shading/render_buffers.h"
void scene_title(float) { resolve_frame(); }
void scene_figure(float) { resolve_frame(); }
void scene_greetings(float) { resolve_frame(); }
void scene_tenth(float) { resolve_frame(); }
