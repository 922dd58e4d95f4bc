! Reference layouts for the edit-list formatter: one case per block, each
! block introduced by a line "#n".
program fmt_ref
  implicit none
  write(*,'(A)') '#1'
  write(*,'(I5,I3,I1)') 42, -7, 12
  write(*,'(A)') '#2'
  write(*,'(I6.4,I4.2,I3.3)') 7, -3, 0
  write(*,'(A)') '#3'
  write(*,'(F8.3,F6.1,F5.2,F4.2)') 3.14159d0, -2.25d0, 0.5d0, 0.125d0
  write(*,'(A)') '#4'
  write(*,'(F5.2,F6.0,F3.1)') -0.001d0, 123.4d0, 99.9d0
  write(*,'(A)') '#5'
  write(*,'(E12.4,E10.3,E9.2)') 1234.5d0, -0.000123d0, 0.0d0
  write(*,'(A)') '#6'
  write(*,'(1P,2E14.5)') 1.0d-3, -98765.4321d0
  write(*,'(A)') '#7'
  write(*,'(1PE12.4,E12.4,0PE12.4)') 1.5d150, -2.5d-200, 7.0d99
  write(*,'(A)') '#8'
  write(*,'(E8.3,1PE6.1)') 1.0d10, 5.0d5
  write(*,'(A)') '#9'
  write(*,'(A5,A3,A,A1)') 'ab', 'hello', ' free', 'xyz'
  write(*,'(A)') '#10'
  write(*,'(I3,3X,I3,T2,A2,T12,I2)') 1, 2, 'zz', 9
  write(*,'(A)') '#11'
  write(*,'(2(I3,'':''),F6.2/A,2X,I2)') 1, 2, 3.5d0, 'next', 5
  write(*,'(A)') '#12'
  write(*,'(I3,2(1X,F5.1))') 1, 1.0d0, 2.0d0, 3.0d0, 4.0d0, 5.0d0
  write(*,'(A)') '#13'
  write(*,'(''Value: '',I4,'' units'')') 77
  write(*,'(A)') '#14'
  write(*,'(I10,'' Timepoints,  T-min, T-max(sec)'',1P,2E14.5)') 1001, 0.0d0, 1.0d-3
  write(*,'(A)') '#15'
  write(*,'(''prompt: '',$)')
  write(*,'(A)') 'after'
  write(*,'(A)') '#16'
  write(*,'(3I4)') 1, 2, 3, 4, 5, 6, 7
  write(*,'(A)') '#17'
  write(*,'(F10.4,F12.4,-1PE12.4,2PE12.4)') 1.0d-5, 50.0d0, 12.5d0, 12.5d0
  write(*,'(A)') '#18'
  write(*,'(1PE10.2E3,E12.3)') 1.0d-5, 2.5d300
  write(*,'(A)') '#19'
  write(*,'(F8.3,E10.3)') 0.0005d0, 0.99996d0
  write(*,'(A)') '#20'
  write(*,'(2(''['',I3,'']:'',A4))') 1000, 'abcdef', 12, 'x'
end program fmt_ref
