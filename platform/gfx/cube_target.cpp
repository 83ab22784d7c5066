/*
 * Draws cube faces by redirecting the device's render target, then returns to the back buffer. A
 * non-null cube_ marks the span from BeginCube to End; Face and End refuse calls outside it.
 */
#include "platform/gfx/cube_target.h"

#include "platform/gfx/device.h"

namespace platform::gfx {

EnvMapRenderer::EnvMapRenderer(Device& device, std::shared_ptr<DeviceCore> core, std::uint32_t edge)
    : Resource(std::move(core), ResourceKind::DepthSurface, Pool::Default), device_(device), edge_(edge) {}

Result EnvMapRenderer::BeginCube(std::shared_ptr<CubeTexture> cube) {
  if (!cube || cube->Edge() != edge_ || cube_) return Result::InvalidCall;
  if (const Result r = device_.BeginScene(); r != Result::Ok) return r;
  savedViewport_ = device_.GetViewport();
  cube_ = std::move(cube);
  return Result::Ok;
}

Result EnvMapRenderer::Face(CubeFace face, TextureFilter /*mipFilter*/) {
  if (!cube_) return Result::InvalidCall;
  return device_.SetRenderTarget(cube_, face, Id(), nullptr);
}

Result EnvMapRenderer::End(TextureFilter /*mipFilter*/) {
  if (!cube_) return Result::InvalidCall;
  device_.SetRenderTarget(nullptr, CubeFace::PositiveX, 0, nullptr);
  // Has to follow SetRenderTarget, which sets the viewport to the whole back buffer.
  device_.RestoreViewport(savedViewport_);
  cube_.reset();
  return device_.EndScene();
}

}  // namespace platform::gfx
