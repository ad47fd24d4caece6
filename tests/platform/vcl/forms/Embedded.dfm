object Embedded: TEmbeddedForm
  Left = 0
  Top = 0
  Caption = 'Temperature °C'
  ClientWidth = 200
  ClientHeight = 80
  OnShow = FormShow
  object lUnits: TLabel
    Left = 8
    Top = 8
    Caption = 'Units: °C'
  end
  object pNote: TPanel
    Left = 100
    Top = 40
    Width = 90
    Height = 25
    Caption = 'Note'
  end
  object bOK: TButton
    Left = 8
    Top = 40
    Width = 75
    Height = 25
    Caption = 'OK'
    ModalResult = 1
    TabOrder = 0
  end
end
