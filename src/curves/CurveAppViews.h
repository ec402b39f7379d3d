#pragma once
// The curve windows as the module tree window shows them: the curve list
// for a curve service's node and the curve view for a curve's node. Their
// factories are in CurveViewFactories.h.
#include "app/model/ModelWindowView.h"

class TCurveListViewModel;
class TCurveViewModel;

using ICurveListViewForm = IModelWindowForm<TCurveListViewModel>;
using ICurveViewForm = IModelWindowForm<TCurveViewModel>;
using TCurveListAppView = TModelWindowView<TCurveListViewModel>;
using TCurveAppView = TModelWindowView<TCurveViewModel>;
