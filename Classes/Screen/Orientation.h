#pragma once
// Interface orientations (1 portrait, 2 upside down, 3 landscape left, 4 landscape right) and
// the quarter-turn transforms between them, and how a view is turned to an orientation.
// Main thread.

#include "Platform/UIKit/View.h"

AffineTransform Concat(const AffineTransform& first, const AffineTransform& second);
AffineTransform Invert(const AffineTransform& t);

// The value, or 1 above 4.
int ClampToOrientation(int orientation);
AffineTransform TransformForOrientation(int orientation);
AffineTransform TransformBetweenOrientations(int from, int to);
// The orientation reached by turning through the transform (quarter turns only). An orientation
// outside 1..4 prints "rotation unhandled: %d\n" with the angle and is returned unchanged.
int OrientationAfterTransform(int orientation, const AffineTransform& transform);
// Turns the view from the controller's interface orientation to `orientation`: its transform
// becomes the turn and its bounds the turned size (a quarter turn swaps width and height).
void OrientView(int interfaceOrientation, View& view, AffineTransform& viewTransform, int orientation);

// Installs a view-controller class's turn handlers (ObjCSetKnownInstanceMethod): from system 8 on,
// when a size-transition handler is given, only that one; otherwise the will-rotate and
// did-rotate ones.
void AddRotationHandling(ControllerClass& record, InstanceMethodImp willRotate, InstanceMethodImp didRotate,
                         InstanceMethodImp willTransition);
