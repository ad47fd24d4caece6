object abZoneDlg: TabZoneDlg
  BorderStyle = bsDialog
  Caption = 'Design New Zone'
  ClientHeight = 117
  ClientWidth = 405
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  Position = poOwnerFormCenter
  OnShow = FormShow
  PixelsPerInch = 96
  TextHeight = 13
  object bCancel: TButton
    Left = 218
    Top = 86
    Width = 80
    Height = 23
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 2
  end
  object bOK: TButton
    Left = 314
    Top = 86
    Width = 80
    Height = 23
    Anchors = [akRight, akBottom]
    Caption = '&OK'
    Default = True
    Enabled = False
    ModalResult = 1
    TabOrder = 1
  end
  object pZones: TPanel
    Left = 107
    Top = 12
    Width = 287
    Height = 59
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 0
    TabStop = True
    object rbZone1: TRadioButton
      Tag = 1
      Left = 14
      Top = 8
      Width = 65
      Height = 17
      Caption = 'Zone 1'
      TabOrder = 0
      TabStop = True
      OnClick = DoClick
    end
    object rbZone2: TRadioButton
      Tag = 2
      Left = 113
      Top = 8
      Width = 65
      Height = 17
      Caption = 'Zone 2'
      TabOrder = 1
      TabStop = True
      OnClick = DoClick
    end
    object rbZone3: TRadioButton
      Tag = 3
      Left = 212
      Top = 8
      Width = 65
      Height = 17
      Caption = 'Zone 3'
      TabOrder = 2
      TabStop = True
      OnClick = DoClick
    end
    object rbzone4: TRadioButton
      Tag = 4
      Left = 14
      Top = 32
      Width = 65
      Height = 17
      Caption = 'Zone 4'
      TabOrder = 3
      TabStop = True
      OnClick = DoClick
    end
    object rbZone5: TRadioButton
      Tag = 5
      Left = 113
      Top = 32
      Width = 65
      Height = 17
      Caption = 'Zone 5'
      TabOrder = 4
      TabStop = True
      OnClick = DoClick
    end
    object rbZone6: TRadioButton
      Tag = 6
      Left = 212
      Top = 32
      Width = 65
      Height = 17
      Caption = 'Zone 6'
      TabOrder = 5
      TabStop = True
      OnClick = DoClick
    end
  end
  object Label1: TLabel
    Left = 12
    Top = 16
    Width = 40
    Height = 13
    Caption = 'Zone No'
  end
end
