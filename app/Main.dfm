object MainForm: TMainForm
  Left = 200
  Top = 100
  ClientWidth = 792
  ClientHeight = 679
  Caption = 'Brelmoor Controls Kelo & Zapt-MK2 Interface'
  Color = clBtnFace
  Constraints.MaxWidth = 800
  Constraints.MinHeight = 620
  Constraints.MinWidth = 800
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Menu = menus
  OldCreateOrder = False
  Position = poScreenCenter
  OnActivate = FormActivate
  OnClose = FormClose
  PixelsPerInch = 96
  TextHeight = 13
  object sbStatus: TStatusBar
    Left = 0
    Top = 660
    Width = 792
    Height = 19
    SimplePanel = True
  end
  object pDeviceSelect: TPanel
    Left = 0
    Top = 0
    Width = 792
    Height = 660
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 0
    object Label1: TLabel
      Left = 12
      Top = 8
      Width = 73
      Height = 13
      Caption = 'Select Device:'
    end
    object tvPorts: TTreeView
      Left = 12
      Top = 26
      Width = 297
      Height = 78
      HideSelection = False
      Images = images
      PopupMenu = muDevice
      ReadOnly = True
      ShowLines = False
      ShowRoot = False
      TabOrder = 0
      OnChange = tvPortsChange
      OnDeletion = tvPortsDeletion
    end
    object pDeviceSearch: TPanel
      Left = 12
      Top = 26
      Width = 297
      Height = 78
      BevelOuter = bvLowered
      Caption = 'Searching for Devices...'
      Color = clWindow
      TabOrder = 1
      Visible = False
    end
    object bSearch: TButton
      Left = 320
      Top = 26
      Width = 125
      Height = 25
      Action = search_devices
      TabOrder = 2
    end
    object sgDeviceDetails: TColGrid
      Left = 468
      Top = 28
      Width = 300
      Height = 72
      BorderStyle = bsNone
      ColCount = 2
      DefaultColWidth = 128
      DefaultRowHeight = 17
      Enabled = False
      FixedCols = 0
      FixedRows = 0
      GridLineWidth = 0
      ParentColor = True
      RowCount = 4
      ScrollBars = ssNone
      TabOrder = 3
      TabStop = False
    end
    object PageControl1: TPageControl
      Left = 4
      Top = 112
      Width = 784
      Height = 546
      ActivePage = tsLogging
      Anchors = [akLeft, akTop, akRight, akBottom]
      TabOrder = 4
      object tsConfig: TTabSheet
        Caption = 'Device Configuration'
        object pProducts: TPanel
          Left = 12
          Top = 5
          Width = 625
          Height = 165
          BevelOuter = bvLowered
          Color = clWindow
          TabOrder = 0
          object lvProducts: TListView
            Left = 1
            Top = 1
            Width = 623
            Height = 163
            Align = alClient
            BorderStyle = bsNone
            Columns = <
              item
                Caption = 'Description'
                Width = 224
              end
              item
                Caption = 'Skipped'
                Width = 70
              end
              item
                Caption = 'Count'
                Width = 65
              end
              item
                Caption = 'Low O2'
                Width = 65
              end
              item
                Caption = 'High O2'
                Width = 65
              end
              item
                Caption = 'Low CO2'
                Width = 65
              end
              item
                Caption = 'High CO2'
                Width = 65
              end>
            ColumnClick = False
            GridLines = True
            HideSelection = False
            PopupMenu = muProducts
            ReadOnly = True
            RowSelect = True
            SmallImages = images
            TabOrder = 0
            TabStop = False
            ViewStyle = vsReport
            OnDblClick = product_editExecute
            OnEditing = lvProductsEditing
            OnResize = lvProductsResize
            OnSelectItem = lvProductsSelectItem
          end
          object pLoadProducts: TPanel
            Left = 1
            Top = 1
            Width = 623
            Height = 163
            Align = alClient
            BevelOuter = bvNone
            Color = clWindow
            TabOrder = 1
            Visible = False
            object pLoadProductsGroup: TPanel
              Left = 189
              Top = 13
              Width = 245
              Height = 137
              BevelOuter = bvNone
              Color = clWindow
              TabOrder = 0
              object lProductsTitle: TLabel
                Left = 0
                Top = 8
                Width = 245
                Height = 13
                Alignment = taCenter
                AutoSize = False
                Caption = 'Reading Products from Device'
              end
              object pProductsStatus: TProgressBar
                Left = 14
                Top = 32
                Width = 217
                Height = 21
                Min = 0
                Smooth = True
                TabOrder = 0
              end
              object lProductsCaption: TLabel
                Left = 56
                Top = 62
                Width = 133
                Height = 21
                Alignment = taCenter
                AutoSize = False
              end
              object bCancelProducts: TButton
                Left = 79
                Top = 96
                Width = 87
                Height = 25
                Caption = 'Cancel'
                TabOrder = 1
                OnClick = bCancelClick
              end
            end
          end
        end
        object bNewProduct: TButton
          Left = 643
          Top = 5
          Width = 125
          Height = 25
          Action = product_new
          TabOrder = 1
        end
        object bEditProduct: TButton
          Left = 643
          Top = 33
          Width = 125
          Height = 25
          Action = product_edit
          TabOrder = 2
        end
        object cbShowSkipped: TCheckBox
          Left = 645
          Top = 64
          Width = 123
          Height = 17
          Action = device_show_all
          TabOrder = 3
        end
        object bBackupProducts: TButton
          Left = 643
          Top = 113
          Width = 125
          Height = 25
          Action = device_backup
          TabOrder = 4
        end
        object bRestoreProducts: TButton
          Left = 643
          Top = 141
          Width = 125
          Height = 25
          Action = device_restore
          TabOrder = 5
        end
        object pLogs: TPanel
          Left = 12
          Top = 176
          Width = 625
          Height = 343
          Anchors = [akLeft, akTop, akBottom]
          BevelOuter = bvLowered
          Color = clWindow
          TabOrder = 6
          object lvLogs: TListView
            Left = 1
            Top = 1
            Width = 623
            Height = 341
            Align = alClient
            BorderStyle = bsNone
            Checkboxes = True
            Columns = <
              item
                Caption = 'Date & Time'
                Width = 200
              end
              item
                Caption = 'Product'
                Width = 226
              end
              item
                Caption = 'Sample'
                Width = 65
              end
              item
                Caption = 'O2'
                Width = 65
              end
              item
                Caption = 'CO2'
                Width = 65
              end>
            ColumnClick = False
            GridLines = True
            HideSelection = False
            PopupMenu = muLogs
            ReadOnly = True
            RowSelect = True
            SmallImages = images
            TabOrder = 0
            TabStop = False
            ViewStyle = vsReport
            OnCustomDrawSubItem = lvLogsCustomDrawSubItem
            OnDeletion = lvLogsDeletion
            OnEditing = lvLogsEditing
            OnResize = lvLogsResize
            OnSelectItem = lvLogsSelectItem
          end
          object pLoadLogs: TPanel
            Left = 1
            Top = 1
            Width = 623
            Height = 341
            Align = alClient
            BevelOuter = bvNone
            Color = clWindow
            TabOrder = 1
            Visible = False
            object pLoadLogsGroup: TPanel
              Left = 189
              Top = 102
              Width = 245
              Height = 137
              BevelOuter = bvNone
              Color = clWindow
              TabOrder = 0
              object lLogTitle: TLabel
                Left = 0
                Top = 8
                Width = 245
                Height = 13
                Alignment = taCenter
                AutoSize = False
                Caption = 'Reading Sample Log from Device'
              end
              object pLogStatus: TProgressBar
                Left = 14
                Top = 32
                Width = 217
                Height = 21
                Min = 0
                Smooth = True
                TabOrder = 0
              end
              object lLogCaption: TLabel
                Left = 56
                Top = 62
                Width = 133
                Height = 21
                Alignment = taCenter
                AutoSize = False
              end
              object bCancelLogs: TButton
                Left = 79
                Top = 96
                Width = 87
                Height = 25
                Caption = 'Cancel'
                TabOrder = 1
                OnClick = bCancelClick
              end
            end
          end
        end
        object bSelectAll: TButton
          Left = 643
          Top = 177
          Width = 125
          Height = 25
          Action = logs_select_all
          TabOrder = 7
        end
        object bDeselectAll: TButton
          Left = 643
          Top = 205
          Width = 125
          Height = 25
          Action = logs_deselect_all
          TabOrder = 8
        end
        object bSelectDay: TButton
          Left = 643
          Top = 237
          Width = 125
          Height = 25
          Action = logs_select_day
          TabOrder = 9
        end
        object bDeselectDay: TButton
          Left = 643
          Top = 265
          Width = 125
          Height = 25
          Action = logs_deselect_day
          TabOrder = 10
        end
        object bSelectProduct: TButton
          Left = 643
          Top = 297
          Width = 125
          Height = 25
          Action = logs_select_product
          TabOrder = 11
        end
        object bDeselectProduct: TButton
          Left = 643
          Top = 325
          Width = 125
          Height = 25
          Action = logs_deselect_product
          TabOrder = 12
        end
        object bBackupLogs: TButton
          Left = 643
          Top = 356
          Width = 125
          Height = 25
          Action = logs_backup
          TabOrder = 13
        end
        object bClearLogs: TButton
          Left = 643
          Top = 493
          Width = 125
          Height = 25
          Action = logs_clear_all
          Anchors = [akLeft, akBottom]
          TabOrder = 14
        end
      end
      object tsLogging: TTabSheet
        Caption = 'Data Logging'
        object lOxyTitle: TLabel
          Left = 96
          Top = 32
          Width = 55
          Height = 19
          Caption = 'Oxygen'
          Font.Charset = DEFAULT_CHARSET
          Font.Color = clWindowText
          Font.Height = -16
          Font.Name = 'Tahoma'
          Font.Style = []
          ParentFont = False
        end
        object lCO2Title: TLabel
          Left = 32
          Top = 64
          Width = 119
          Height = 19
          Caption = 'Carbon Dioxide'
          Font.Charset = DEFAULT_CHARSET
          Font.Color = clWindowText
          Font.Height = -16
          Font.Name = 'Tahoma'
          Font.Style = []
          ParentFont = False
        end
        object lOxy: TLabel
          Left = 176
          Top = 34
          Width = 6
          Height = 16
          Caption = '-'
          Font.Charset = DEFAULT_CHARSET
          Font.Color = clWindowText
          Font.Height = -13
          Font.Name = 'Tahoma'
          Font.Style = []
          ParentFont = False
        end
        object lCO2: TLabel
          Left = 176
          Top = 66
          Width = 6
          Height = 16
          Caption = '-'
          Font.Charset = DEFAULT_CHARSET
          Font.Color = clWindowText
          Font.Height = -13
          Font.Name = 'Tahoma'
          Font.Style = []
          ParentFont = False
        end
        object lFreq: TLabel
          Left = 408
          Top = 16
          Width = 83
          Height = 13
          Caption = 'Refresh Interval'
        end
        object cbFreq: TComboBox
          Left = 512
          Top = 13
          Width = 113
          Height = 22
          Style = csOwnerDrawFixed
          ItemHeight = 16
          TabOrder = 0
          Items.Strings = (
            '1 Second'
            '2 Seconds'
            '5 Seconds'
            '10 Seconds'
            '15 Seconds'
            '20 Seconds'
            '30 Seconds'
            '45 Seconds'
            '60 Seconds')
        end
        object cbAutoSample: TCheckBox
          Left = 409
          Top = 45
          Width = 116
          Height = 17
          Alignment = taLeftJustify
          Caption = 'Enable Reading'
          TabOrder = 1
          OnClick = cbAutoSampleClick
        end
        object Chart1: TChart
          Left = 0
          Top = 104
          Width = 769
          Height = 265
          BackWall.Color = clWhite
          BackWall.Transparent = True
          Title.Text.Strings = (
            'TChart')
          Title.Visible = False
          BottomAxis.DateTimeFormat = 'h:nn:ss'
          BottomAxis.Grid.Color = clSilver
          BottomAxis.Grid.Style = psSolid
          BottomAxis.Increment = 0.000173611111111111
          BottomAxis.LabelsFont.Charset = DEFAULT_CHARSET
          BottomAxis.LabelsFont.Color = clBlack
          BottomAxis.LabelsFont.Height = -13
          BottomAxis.LabelsFont.Name = 'Arial'
          BottomAxis.LabelsFont.Style = []
          BottomAxis.LabelsSeparation = 30
          BottomAxis.Title.Font.Charset = DEFAULT_CHARSET
          BottomAxis.Title.Font.Color = clBlack
          BottomAxis.Title.Font.Height = -13
          BottomAxis.Title.Font.Name = 'Arial'
          BottomAxis.Title.Font.Style = []
          LeftAxis.Automatic = False
          LeftAxis.AutomaticMaximum = False
          LeftAxis.AutomaticMinimum = False
          LeftAxis.Grid.Color = clSilver
          LeftAxis.Grid.Style = psSolid
          LeftAxis.Increment = 1
          LeftAxis.LabelsFont.Charset = DEFAULT_CHARSET
          LeftAxis.LabelsFont.Color = clBlack
          LeftAxis.LabelsFont.Height = -13
          LeftAxis.LabelsFont.Name = 'Arial'
          LeftAxis.LabelsFont.Style = []
          LeftAxis.LabelsSeparation = 30
          LeftAxis.Title.Caption = 'Oxygen %'
          LeftAxis.Title.Font.Charset = DEFAULT_CHARSET
          LeftAxis.Title.Font.Color = clBlack
          LeftAxis.Title.Font.Height = -13
          LeftAxis.Title.Font.Name = 'Arial'
          LeftAxis.Title.Font.Style = []
          Legend.Alignment = laBottom
          Legend.Frame.Visible = False
          Legend.ShadowSize = 0
          MarginBottom = 5
          RightAxis.Automatic = False
          RightAxis.AutomaticMaximum = False
          RightAxis.AutomaticMinimum = False
          RightAxis.Grid.Color = clSilver
          RightAxis.Grid.Style = psSolid
          RightAxis.Increment = 1
          RightAxis.LabelsFont.Charset = DEFAULT_CHARSET
          RightAxis.LabelsFont.Color = clBlack
          RightAxis.LabelsFont.Height = -13
          RightAxis.LabelsFont.Name = 'Arial'
          RightAxis.LabelsFont.Style = []
          RightAxis.LabelsSeparation = 30
          RightAxis.Title.Caption = 'Carbon Dioxide %'
          RightAxis.Title.Font.Charset = DEFAULT_CHARSET
          RightAxis.Title.Font.Color = clBlack
          RightAxis.Title.Font.Height = -13
          RightAxis.Title.Font.Name = 'Arial'
          RightAxis.Title.Font.Style = []
          View3D = False
          View3DWalls = False
          BevelOuter = bvNone
          ParentColor = True
          TabOrder = 2
          object mOxy: TFastLineSeries
            Marks.Visible = False
            SeriesColor = clRed
            Title = 'Oxygen'
            LinePen.Color = clRed
            LinePen.Width = 2
            XValues.DateTime = True
            XValues.Name = 'X'
            XValues.Order = loAscending
            YValues.DateTime = False
            YValues.Name = 'Y'
            YValues.Order = loNone
          end
          object mCO2: TFastLineSeries
            Marks.Visible = False
            SeriesColor = clBlue
            Title = 'Carbon Dioxide'
            VertAxis = aRightAxis
            LinePen.Color = clBlue
            LinePen.Width = 2
            XValues.DateTime = True
            XValues.Name = 'X'
            XValues.Order = loAscending
            YValues.DateTime = False
            YValues.Name = 'Y'
            YValues.Order = loNone
          end
        end
        object bLogFile: TButton
          Left = 40
          Top = 376
          Width = 153
          Height = 25
          Caption = 'Log to File'
          TabOrder = 3
          OnClick = bLogFileClick
        end
        object fLogFile: TLabel
          Left = 200
          Top = 381
          Width = 4
          Height = 13
          Caption = '-'
        end
      end
    end
  end
  object menus: TMainMenu
    object muFile: TMenuItem
      Caption = '&File'
      object muFileExit: TMenuItem
        Caption = 'E&xit        Alt-F4'
        OnClick = muFileExitClick
      end
    end
    object muHelp: TMenuItem
      Caption = '&Help'
      object muHelpAbout: TMenuItem
        Action = menu_help_about
      end
    end
  end
  object ActionList1: TActionList
    object search_devices: TAction
      Caption = 'Scan for Devices'
      ShortCut = 16467
      OnExecute = search_devicesExecute
    end
    object device_sync_rtc: TAction
      Caption = 'Sync Clock'
      Enabled = False
      OnExecute = device_sync_rtcExecute
    end
    object device_backup: TAction
      Caption = 'Backup Products'
      Enabled = False
      OnExecute = device_backupExecute
    end
    object device_restore: TAction
      Caption = 'Restore Products'
      Enabled = False
      OnExecute = device_restoreExecute
    end
    object product_new: TAction
      Caption = 'New Product'
      Enabled = False
      OnExecute = product_newExecute
    end
    object product_edit: TAction
      Caption = 'Edit Product'
      Enabled = False
      OnExecute = product_editExecute
    end
    object product_skipped: TAction
      Caption = 'Enable Product'
      OnExecute = product_skippedExecute
    end
    object product_reload: TAction
      Caption = 'Reload Product'
      OnExecute = product_reloadExecute
    end
    object device_show_all: TAction
      Caption = 'Show All Products'
      OnExecute = device_show_allExecute
    end
    object device_reload_products: TAction
      Caption = 'Reload All Products'
      OnExecute = device_reload_productsExecute
    end
    object device_load_all: TAction
      Caption = 'Load All Products'
      OnExecute = device_load_allExecute
    end
    object logs_reload: TAction
      Caption = 'Reload Log Items'
      OnExecute = logs_reloadExecute
    end
    object logs_select_all: TAction
      Caption = 'Select All'
      Enabled = False
      OnExecute = logs_select_allExecute
    end
    object logs_deselect_all: TAction
      Caption = 'Deselect All'
      Enabled = False
      OnExecute = logs_deselect_allExecute
    end
    object logs_select_day: TAction
      Caption = 'Select All this Day'
      Enabled = False
      OnExecute = logs_select_dayExecute
    end
    object logs_deselect_day: TAction
      Caption = 'Deselect All this Day'
      Enabled = False
      OnExecute = logs_deselect_dayExecute
    end
    object logs_select_product: TAction
      Caption = 'Select All this Product'
      Enabled = False
      OnExecute = logs_select_productExecute
    end
    object logs_deselect_product: TAction
      Caption = 'Deselect All this Product'
      Enabled = False
      OnExecute = logs_deselect_productExecute
    end
    object logs_clear_all: TAction
      Caption = 'Clear Sample Log'
      Enabled = False
      OnExecute = logs_clear_allExecute
    end
    object logs_backup: TAction
      Caption = 'Backup Selected Items'
      Enabled = False
      OnExecute = logs_backupExecute
    end
    object device_read_realtime: TAction
      Caption = 'device_read_realtime'
      OnExecute = device_read_realtimeExecute
    end
    object menu_help_about: TAction
      Caption = 'A&bout...'
      OnExecute = menu_help_aboutExecute
    end
  end
  object muDevice: TPopupMenu
    object muDeviceSyncClock: TMenuItem
      Action = device_sync_rtc
    end
    object muDeviceLoadAll: TMenuItem
      Action = device_load_all
    end
    object muDeviceSep1: TMenuItem
      Caption = '-'
    end
    object muDeviceBackup: TMenuItem
      Action = device_backup
    end
    object muDeviceRestore: TMenuItem
      Action = device_restore
    end
  end
  object muProducts: TPopupMenu
    object muProductsNew: TMenuItem
      Action = product_new
    end
    object muProductsEdit: TMenuItem
      Action = product_edit
    end
    object muProductsSkipped: TMenuItem
      Action = product_skipped
    end
    object muProductsSep1: TMenuItem
      Caption = '-'
    end
    object muProductsReload: TMenuItem
      Action = product_reload
    end
    object muProductsReloadAll: TMenuItem
      Action = device_reload_products
    end
  end
  object muLogs: TPopupMenu
    object muLogsSelectAll: TMenuItem
      Action = logs_select_all
    end
    object muLogsDeselectAll: TMenuItem
      Action = logs_deselect_all
    end
    object muLogsSep1: TMenuItem
      Caption = '-'
    end
    object muLogsSelectDay: TMenuItem
      Action = logs_select_day
    end
    object muLogsDeselectDay: TMenuItem
      Action = logs_deselect_day
    end
    object muLogsSep2: TMenuItem
      Caption = '-'
    end
    object muLogsSelectProduct: TMenuItem
      Action = logs_select_product
    end
    object muLogsDeselectProduct: TMenuItem
      Action = logs_deselect_product
    end
    object muLogsSep3: TMenuItem
      Caption = '-'
    end
    object muLogsReload: TMenuItem
      Action = logs_reload
    end
  end
  object logTimer: TTimer
    Enabled = False
    OnTimer = logTimerTimer
  end
  object images: TImageList
  end
end
