object abTCDlg: TabTCDlg
  ActiveControl = pTCs
  BorderStyle = bsDialog
  Caption = 'Design New Thermocouple'
  ClientHeight = 168
  ClientWidth = 582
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
  object Label1: TLabel
    Left = 12
    Top = 16
    Width = 83
    Height = 13
    Caption = 'Thermocouple No'
  end
  object bOK: TButton
    Left = 491
    Top = 136
    Width = 80
    Height = 23
    Anchors = [akRight, akBottom]
    Caption = '&OK'
    Default = True
    Enabled = False
    ModalResult = 1
    TabOrder = 1
  end
  object bCancel: TButton
    Left = 395
    Top = 136
    Width = 80
    Height = 23
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = '&Cancel'
    ModalResult = 2
    TabOrder = 2
  end
  object pTCs: TPanel
    Left = 107
    Top = 12
    Width = 465
    Height = 113
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 0
    TabStop = True
    object rbTC1: TRadioButton
      Left = 16
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC1'
      TabOrder = 0
      TabStop = True
      OnClick = DoClick
    end
    object rbTC2: TRadioButton
      Left = 71
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC2'
      TabOrder = 1
      TabStop = True
      OnClick = DoClick
    end
    object rbTC3: TRadioButton
      Left = 127
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC3'
      TabOrder = 2
      TabStop = True
      OnClick = DoClick
    end
    object rbTC4: TRadioButton
      Left = 182
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC4'
      TabOrder = 3
      TabStop = True
      OnClick = DoClick
    end
    object rbTC5: TRadioButton
      Left = 238
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC5'
      TabOrder = 4
      TabStop = True
      OnClick = DoClick
    end
    object rbTC6: TRadioButton
      Left = 293
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC6'
      TabOrder = 5
      TabStop = True
      OnClick = DoClick
    end
    object rbTC7: TRadioButton
      Left = 349
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC7'
      TabOrder = 6
      TabStop = True
      OnClick = DoClick
    end
    object rbTC8: TRadioButton
      Left = 404
      Top = 8
      Width = 50
      Height = 17
      Caption = 'TC8'
      TabOrder = 7
      TabStop = True
      OnClick = DoClick
    end
    object rbTC9: TRadioButton
      Left = 16
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC9'
      TabOrder = 8
      TabStop = True
      OnClick = DoClick
    end
    object rbTC10: TRadioButton
      Left = 71
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC10'
      TabOrder = 9
      TabStop = True
      OnClick = DoClick
    end
    object rbTC11: TRadioButton
      Left = 127
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC11'
      TabOrder = 10
      TabStop = True
      OnClick = DoClick
    end
    object rbTC12: TRadioButton
      Left = 182
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC12'
      TabOrder = 11
      TabStop = True
      OnClick = DoClick
    end
    object rbTC13: TRadioButton
      Left = 238
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC13'
      TabOrder = 12
      TabStop = True
      OnClick = DoClick
    end
    object rbTC14: TRadioButton
      Left = 293
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC14'
      TabOrder = 13
      TabStop = True
      OnClick = DoClick
    end
    object rbTC15: TRadioButton
      Left = 349
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC15'
      TabOrder = 14
      TabStop = True
      OnClick = DoClick
    end
    object rbTC16: TRadioButton
      Left = 404
      Top = 32
      Width = 50
      Height = 17
      Caption = 'TC16'
      TabOrder = 15
      TabStop = True
      OnClick = DoClick
    end
    object rbTC17: TRadioButton
      Left = 16
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC17'
      TabOrder = 16
      TabStop = True
      OnClick = DoClick
    end
    object rbTC18: TRadioButton
      Left = 71
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC18'
      TabOrder = 17
      TabStop = True
      OnClick = DoClick
    end
    object rbTC19: TRadioButton
      Left = 127
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC19'
      TabOrder = 18
      TabStop = True
      OnClick = DoClick
    end
    object rbTC20: TRadioButton
      Left = 182
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC20'
      TabOrder = 19
      TabStop = True
      OnClick = DoClick
    end
    object rbTC21: TRadioButton
      Left = 238
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC21'
      TabOrder = 20
      TabStop = True
      OnClick = DoClick
    end
    object rbTC22: TRadioButton
      Left = 293
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC22'
      TabOrder = 21
      TabStop = True
      OnClick = DoClick
    end
    object rbTC23: TRadioButton
      Left = 349
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC23'
      TabOrder = 22
      TabStop = True
      OnClick = DoClick
    end
    object rbTC24: TRadioButton
      Left = 404
      Top = 56
      Width = 50
      Height = 17
      Caption = 'TC24'
      TabOrder = 23
      TabStop = True
      OnClick = DoClick
    end
    object rbTC25: TRadioButton
      Left = 16
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC25'
      TabOrder = 24
      TabStop = True
      OnClick = DoClick
    end
    object rbTC26: TRadioButton
      Left = 71
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC26'
      TabOrder = 25
      TabStop = True
      OnClick = DoClick
    end
    object rbTC27: TRadioButton
      Left = 127
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC27'
      TabOrder = 26
      TabStop = True
      OnClick = DoClick
    end
    object rbTC28: TRadioButton
      Left = 182
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC28'
      TabOrder = 27
      TabStop = True
      OnClick = DoClick
    end
    object rbTC29: TRadioButton
      Left = 238
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC29'
      TabOrder = 28
      TabStop = True
      OnClick = DoClick
    end
    object rbTC30: TRadioButton
      Left = 293
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC30'
      TabOrder = 29
      TabStop = True
      OnClick = DoClick
    end
    object rbTC31: TRadioButton
      Left = 349
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC31'
      TabOrder = 30
      TabStop = True
      OnClick = DoClick
    end
    object rbTC32: TRadioButton
      Left = 404
      Top = 80
      Width = 50
      Height = 17
      Caption = 'TC32'
      TabOrder = 31
      TabStop = True
      OnClick = DoClick
    end
  end
  object cbAccept: TCheckBox
    Left = 108
    Top = 140
    Width = 129
    Height = 17
    Caption = 'Acceptance TC'
    Checked = True
    State = cbChecked
    TabOrder = 3
  end
end
