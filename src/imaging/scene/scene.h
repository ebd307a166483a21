#pragma once

// The scene renderer: flat pages with ground truth, an opened book under a document
// camera, its page-turn animation, and documents lying on a desk.
#include "imaging/scene/book_animation.h"
#include "imaging/scene/book_geometry.h"
#include "imaging/scene/book_scene.h"
#include "imaging/scene/desk_scene.h"
#include "imaging/scene/gui_support.h"
#include "imaging/scene/page_content.h"
