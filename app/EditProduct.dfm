object dlgEditProduct: TdlgEditProduct
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Edit Product'
  ClientHeight = 183
  ClientWidth = 419
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poOwnerFormCenter
  PixelsPerInch = 96
  TextHeight = 13
  object lDescription: TLabel
    Left = 12
    Top = 20
    Width = 102
    Height = 13
    Caption = 'Product Description:'
  end
  object lTestCount: TLabel
    Left = 244
    Top = 54
    Width = 57
    Height = 13
    Caption = 'Test Count:'
  end
  object lLowO2: TLabel
    Left = 74
    Top = 83
    Width = 40
    Height = 13
    Caption = 'Low O2:'
  end
  object lLowO2Unit: TLabel
    Left = 184
    Top = 83
    Width = 11
    Height = 13
    Caption = '%'
  end
  object lHighO2: TLabel
    Left = 263
    Top = 83
    Width = 42
    Height = 13
    Caption = 'High O2:'
  end
  object lHighO2Unit: TLabel
    Left = 376
    Top = 83
    Width = 11
    Height = 13
    Caption = '%'
  end
  object lLowCO2: TLabel
    Left = 68
    Top = 111
    Width = 46
    Height = 13
    Caption = 'Low CO2:'
  end
  object lLowCO2Unit: TLabel
    Left = 184
    Top = 111
    Width = 11
    Height = 13
    Caption = '%'
  end
  object lHighCO2: TLabel
    Left = 257
    Top = 111
    Width = 48
    Height = 13
    Caption = 'High CO2:'
  end
  object lHighCO2Unit: TLabel
    Left = 376
    Top = 111
    Width = 11
    Height = 13
    Caption = '%'
  end
  object fDescription: TEdit
    Left = 120
    Top = 16
    Width = 221
    Height = 21
    MaxLength = 21
    TabOrder = 0
    OnChange = fDescriptionChange
  end
  object cbSkipped: TCheckBox
    Left = 62
    Top = 53
    Width = 71
    Height = 17
    Alignment = taLeftJustify
    Caption = 'Skipped:'
    TabOrder = 1
  end
  object seTestCount: TCSpinEdit
    Left = 312
    Top = 50
    Width = 55
    Height = 22
    MaxValue = 20
    MinValue = 1
    TabOrder = 2
    Value = 1
  end
  object fLowO2: TValEdit
    Left = 120
    Top = 79
    Width = 55
    Height = 21
    DecPlaces = 2
    MaxValue = 100
    TabOrder = 3
  end
  object fHighO2: TValEdit
    Left = 312
    Top = 79
    Width = 55
    Height = 21
    DecPlaces = 2
    MaxValue = 100
    TabOrder = 4
  end
  object fLowCO2: TValEdit
    Left = 121
    Top = 107
    Width = 55
    Height = 21
    DecPlaces = 1
    MaxValue = 100
    TabOrder = 5
  end
  object fHighCO2: TValEdit
    Left = 312
    Top = 107
    Width = 55
    Height = 21
    DecPlaces = 1
    MaxValue = 100
    TabOrder = 6
  end
  object bOK: TButton
    Left = 222
    Top = 152
    Width = 90
    Height = 24
    Anchors = [akRight, akBottom]
    Caption = 'OK'
    Default = True
    TabOrder = 7
    OnClick = bOKClick
  end
  object bCancel: TButton
    Left = 322
    Top = 152
    Width = 90
    Height = 24
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 8
  end
end
