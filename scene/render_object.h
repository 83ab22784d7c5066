// The base of every object the render view draws: its render interface answers AsRenderObject,
// so registration files it among the drawables.
#pragma once

#include "scene/graphic_object.h"

class CRenderObject : public CGraphicObject {
public:
  CRenderObject* AsRenderObject() override { return this; }
};
