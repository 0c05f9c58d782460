// One input event as the toolkit's layers receive it: made fresh by the hosting controller for
// each delivery (the host's input event, Platform/Layer/InputEvent.h). Points are in the host's
// coordinates (y grows downward). Modifier bits keep the values the table and the scroll view
// test for.
#pragma once

#include "Platform/Layer/InputEvent.h"

using OVLEvent = nova::layer::InputEvent;
using OVLEventKind = nova::layer::InputKind;
using OVLMouseButton = nova::layer::MouseButton;
using OVLModifier = nova::layer::Modifier;
using OVLScrollUnit = nova::layer::ScrollUnit;
using OVLScrollSource = nova::layer::ScrollSource;
using OVLEventPhase = nova::layer::EventPhase;

inline constexpr OVLModifier ovl_modifier_shift = nova::layer::modifier_shift;
inline constexpr OVLModifier ovl_modifier_control = nova::layer::modifier_control;
inline constexpr OVLModifier ovl_modifier_option = nova::layer::modifier_option;  // Alt
inline constexpr OVLModifier ovl_modifier_command = nova::layer::modifier_command;
