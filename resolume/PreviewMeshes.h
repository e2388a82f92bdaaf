#pragma once

#include "resolume/PreviewMesh.h"

// The preview's two meshes: all shown slices together, and the background guide.
struct PreviewMeshes
{
    PreviewMesh slices;
    PreviewMesh background;
};
