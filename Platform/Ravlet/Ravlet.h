#pragma once
// The managed runtime in one include: object model, class records and registration, collector,
// strings, arrays, boxing, exceptions, handles for native holders, the invoke boundary, delegates,
// coroutine enumerators and the reachability pass. See each header for its contract.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Platform/Ravlet/Invoke.h"
#include "Platform/Ravlet/Liveness.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/StackTrace.h"
#include "Platform/Ravlet/String.h"
#include "Platform/Ravlet/UnhandledException.h"
