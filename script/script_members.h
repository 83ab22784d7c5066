// The built-in script methods and properties that every script object answers through its
// operation table, in table order. The interpreter maps member names to operations from these
// lists, so a name and its operation can never drift apart.
#pragma once

// Methods among the general operations (placement).
#define ORX_PLACEMENT_METHODS(X) \
  X(rotateAround)                \
  X(mirror)

// The other script methods, each X(name).
#define ORX_SCRIPT_METHODS(X)                                                                        \
  X(LtoS) X(StoL) X(LtoSRot) X(StoLRot) X(setType) X(count) X(insertAt) X(removeAt) X(append)       \
  X(prepend) X(copy) X(move) X(rotate) X(attach) X(defaultLights) X(useTexture) X(addSeries) X(play) \
  X(clear) X(update) X(setFriction) X(delay) X(record) X(connect) X(createObject)

// Script properties, each X(OperationSuffix, scriptName): getter Get<Suffix>, setter Set<Suffix>.
#define ORX_SCRIPT_PROPERTIES_1(X)                                                                  \
  X(Static, static) X(UseDegrees, useDegrees) X(Diffuse, diffuse) X(Specular, specular)            \
  X(Ambient, ambient) X(Emissive, emissive) X(Sharpness, sharpness) X(Attenuation, attenuation)    \
  X(BackColor, backColor) X(Shadow, shadow) X(OnCollision, onCollision) X(OnTouch, onTouch)        \
  X(Size, size) X(FilePath, filePath) X(CalcMechanics, calcMechanics)                              \
  X(DetectCollision, detectCollision) X(Volume, volume) X(Mass, mass) X(RotMass, rotMass)          \
  X(CenterOfMass, centerOfMass) X(Material, material) X(Density, density)                          \
  X(MaxTetrahedronVol, maxTetrahedronVol) X(MaxSteiner, maxSteiner)                                \
  X(SpringConstant, springConstant) X(DamperConstant, damperConstant) X(Force, force)              \
  X(AppliedForce, appliedForce) X(Position, position) X(Orientation, orientation)                  \
  X(Direction, direction) X(Velocity, velocity) X(RotVelocity, rotVelocity) X(Torque, torque)      \
  X(LookAt, lookAt) X(Camera, camera) X(Visible, visible) X(AxisAngle, axisAngle)                  \
  X(AxisAngleVelocity, axisAngleVelocity) X(Gravity, gravity) X(DefaultLength, defaultLength)      \
  X(Length, length) X(Strength, strength) X(Scale, scale) X(Type, type)

// Methods that stand between the two runs of properties.
#define ORX_SIMULATOR_METHODS(X) \
  X(run)                         \
  X(resetTime)

#define ORX_SCRIPT_PROPERTIES_2(X)                                                                   \
  X(Method, method) X(Stepsize, stepsize) X(MinStepsize, minStepsize) X(RelError, relError)         \
  X(AbsError, absError) X(Time, time) X(PrevTime, prevTime) X(Value, value) X(PrevValue, prevValue) \
  X(WindowSize, windowSize) X(WindowRect, windowRect) X(WindowPos, windowPos) X(Elements, elements) \
  X(FeSpringConstant, feSpringConstant) X(FeDamperConstant, feDamperConstant)

// Every method, in table order.
#define ORX_ALL_SCRIPT_METHODS(X) ORX_PLACEMENT_METHODS(X) ORX_SCRIPT_METHODS(X) ORX_SIMULATOR_METHODS(X)
// Every property, in table order.
#define ORX_ALL_SCRIPT_PROPERTIES(X) ORX_SCRIPT_PROPERTIES_1(X) ORX_SCRIPT_PROPERTIES_2(X)
