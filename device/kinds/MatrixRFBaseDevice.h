#pragma once
// The base station of cordless matrix imagers: a matrix device that keeps up to
// seven settings tables, one per linked imager, and changes between them through
// the command handler's menu exchange.
//
//   CMatrixRFBaseDevice base;
//   base.ReadTableCount(FALSE);  // asks "curtbl*."; 7 when the base does not say
//   base.SelectTable(2, FALSE);  // sends "CURTBL2."
#include "device/kinds/MatrixDevice.h"

class CMatrixRFBaseDevice : public CMatrixDevice {
    ORV_DECLARE_RUNTIME_CLASS(CMatrixRFBaseDevice)

public:
    static constexpr int kDefaultTableCount = 7;

    CMatrixRFBaseDevice() = default;

    // useDefault, or a base that does not answer: kDefaultTableCount. Otherwise
    // the count the base's table range gives, at most the model's nine. Sets the
    // table count.
    int ReadTableCount(BOOL useDefault) override;
    // rememberOnly: the current table changes and nothing is sent. Otherwise
    // "CURTBL<table>." goes first, its answer not looked at. Always TRUE.
    BOOL SelectTable(int table, BOOL rememberOnly) override;
    BOOL HasSeveralTables() override { return TRUE; }
};
